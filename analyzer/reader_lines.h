// A reader's lines fed to the line matcher, as the scan reads the log: the
// lines that lie whole in the reader's buffer are found and counted where
// they lie, a stretch at a time; a line that runs past the buffer, or holds
// a character 0 or 26, goes on its own in the pieces the reader hands out.
// Apart from line_matcher.h, so that the matcher need not know the reader.
#pragma once

#include <cstddef>

#include "analyzer/line_matcher.h"
#include "textio/text_reader.h"

namespace analyzer {

// Matches every line left in reader. After the lines of each stretch,
// afterStretch() (their lengths as matchBufferedLines leaves them); after
// each line fed on its own, afterLine() (its length in matcher.lineLength).
// REQUIRES: startMatching; no line open. The caller calls finishMatching.
template <typename AfterStretch, typename AfterLine>
void matchReaderLines(LineMatcher& matcher, textio::TextReader& reader, AfterStretch afterStretch,
                      AfterLine afterLine) {
  while (!reader.atEnd()) {
    std::size_t used = matchBufferedLines(matcher, reader.bufferedText(LineMatcher::kStretch));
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
