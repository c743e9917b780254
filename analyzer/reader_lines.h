// A reader's lines fed to the line matcher, as the scan reads the log: the
// lines that lie whole in the reader's buffer are found and counted where
// they lie, a stretch at a time; a line that runs past the buffer, or holds
// a character 26, goes on its own in the pieces the reader hands out. A run
// of empty lines is passed over in one step: it counts nothing.
// Apart from line_matcher.h, so that the matcher need not know the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "analyzer/line_matcher.h"
#include "textio/text_reader.h"

namespace analyzer {

// How many characters of text, taken at a line's start, the empty lines
// there take: up to the last one's CR, the LFs consumed with their CRs
// inside. Eight characters a step where the lines are all CR or all CR LF.
inline std::size_t emptyLinesLength(std::string_view text) {
  const char* at = text.data();
  const std::size_t size = text.size();
  std::size_t afterCr = 0;
  std::size_t i = 0;
  auto eight = [](const char* chars) {
    std::uint64_t word;
    std::memcpy(&word, chars, sizeof word);
    return word;
  };
  const std::uint64_t crs = eight("\r\r\r\r\r\r\r\r");
  const std::uint64_t crLfs = eight("\r\n\r\n\r\n\r\n");
  while (i < size && at[i] == '\r') {
    if (i + 8 <= size) {
      std::uint64_t word = eight(at + i);
      if (word == crs) {
        i += 8;
        afterCr = i;
        continue;
      }
      if (word == crLfs) {
        afterCr = i + 7;
        i += 8;
        continue;
      }
    }
    afterCr = ++i;
    if (i < size && at[i] == '\n') ++i;
  }
  return afterCr;
}

// Matches every line left in reader. After the lines of each stretch,
// afterStretch() (their lengths as matchBufferedLines leaves them); after
// each line fed on its own, afterLine() (its length in matcher.lineLength).
// REQUIRES: startMatching; no line open. The caller calls finishMatching.
template <typename AfterStretch, typename AfterLine>
void matchReaderLines(LineMatcher& matcher, textio::TextReader& reader, AfterStretch afterStretch,
                      AfterLine afterLine) {
  while (!reader.atEnd()) {
    std::string_view rest = reader.bufferedText(SIZE_MAX);
    if (!rest.empty() && rest[0] == '\r') {
      reader.skipLines(emptyLinesLength(rest));
      continue;
    }
    std::size_t used = matchBufferedLines(matcher, rest.substr(0, LineMatcher::kStretch));
    if (used > 0) {
      reader.skipLines(used);
      afterStretch();
      continue;
    }
    textio::LinePiece piece = reader.readLinePiece();
    if (piece.endsLine) {
      matchLine(matcher, piece.text);
    } else {
      startLine(matcher);
      matchLinePiece(matcher, piece.text);
      while (!piece.endsLine) {
        piece = reader.readLinePiece();
        matchLinePiece(matcher, piece.text);
      }
      endLine(matcher);
    }
    afterLine();
  }
}

}  // namespace analyzer
