// The streaming form of the keyword tests. Lines are fed in pieces as the
// reader hands them out; the matcher gathers a few hundred of them and then
// finds every counted text in all of them in one pass, so that the search
// runs over long stretches of characters instead of starting and stopping at
// every short log line. Counts reach the table as batches are searched and at
// finishMatching; the table is complete only then, and holds exactly what
// countLine, line by line, would have given. Memory is fixed however long a
// line is: a line longer than a batch is searched in parts, each part kept
// together with the end of the one before, so a text split between them is
// still seen. Lines that lie whole in the reader's buffer need not be fed at
// all: matchBufferedLines finds and counts them there, many at a time.
// analyzer/reader_lines.h feeds a reader's lines the way the scan does.
//
// A run: startMatching; then the lines in the log's order, each through
// startLine, matchLinePiece (any number of times) and endLine, or through
// matchLine, or many at once through matchBufferedLines; then
// finishMatching. The REQUIRES lines below say what each call needs.
//
// The contract with countLine: after finishMatching the table holds, bit for
// bit, what countLine applied to each line in that order would have left in
// it, whichever kernel searched them (slot 22 aside where the caller takes
// the minutes in order: minutesInOrder).
//
// Terms:
//   piece    what a caller hands in of a line at a time; a line may come in
//            any number of pieces, or whole.
//   batch    where the lines handed in are gathered, each closed by a
//            character 0, to be searched together (kBatchSize characters).
//   part     what a line longer than a batch is searched in: one batch's
//            worth, with the end of the part before.
//   block    what the search looks at in one step: 32 positions of a batch,
//            64 of a stretch.
//   stretch  the whole lines at the start of the reader's buffer that one
//            matchBufferedLines call finds and counts where they lie (at
//            most kStretch characters).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "analyzer/stat_table.h"

namespace analyzer {

// How the matcher finds where a text may start. Every processor has the
// search in 16-byte vectors; x86-64 processors with AVX2 take the 32-byte
// one, 32-bit ARM processors with NEON the 16-byte one with NEON. The search one position at a time
// is the vector searches' reference in the tests; it counts every line through the batch, none in
// the buffer.
enum class SearchKernel : std::uint8_t { OnePosition, Portable, Avx2, Neon };

// The kernel that startMatching picks: the fastest this processor runs.
SearchKernel fastestKernel();

namespace detail {
struct MatcherState;  // the batch, the stretch's tables and the pending counts
}

struct LineMatcher {
  static constexpr int kBatchSize = 16 * 1024;
  // What matchBufferedLines looks at in one call: at most this many
  // characters, and so at most this many lines.
  static constexpr int kStretch = 8 * 1024;

  LineMatcher();
  ~LineMatcher();

  // Characters of the current line so far.
  std::uint64_t lineLength = 0;
  // fastestKernel() unless a test sets another after startMatching (Avx2
  // or Neon only where fastestKernel() is that one); all of them count the same.
  SearchKernel kernel = SearchKernel::Portable;
  // What the last matchBufferedLines counted: its lines, their lengths' sum,
  // and each one's length in lineLengths[0, bufferedLines) (the matcher's
  // own array, from startMatching on).
  int bufferedLines = 0;
  std::uint64_t bufferedLength = 0;
  const std::uint32_t* lineLengths = nullptr;
  // When set before startMatching: slot 22 is left as it is, and the
  // minutes each line would add to it (0 to 999, minutesBeforeWith) are
  // appended here in line order instead, for a caller that adds them up
  // itself (the same float additions, from another starting value).
  std::vector<std::uint16_t>* minutesInOrder = nullptr;

  // The rest belongs to the matcher; startMatching makes it.
  std::unique_ptr<detail::MatcherState> state;
};

// Starts a run, or starts one over: nothing found before is kept.
// REQUIRES: table outlives the matching, up to finishMatching.
void startMatching(LineMatcher& matcher, StatTable& table);

// Opens a line.
// REQUIRES: startMatching; no line open.
void startLine(LineMatcher& matcher);

// The next piece of the current line.
// REQUIRES: a line open (startLine); piece holds no character 0.
void matchLinePiece(LineMatcher& matcher, std::string_view piece);

// Closes the current line.
// REQUIRES: a line open.
void endLine(LineMatcher& matcher);

// A whole line in one piece: startLine, matchLinePiece and endLine at once.
// REQUIRES: startMatching; no line open; line holds no character 0.
void matchLine(LineMatcher& matcher, std::string_view line);

// The whole lines at the start of text, straight from the reader's buffer
// (TextReader::bufferedText, with readable room around it) before its first
// character 0 or 26, found and counted in one pass: a CR ends a line unless an LF
// of the line stands directly before it, and an LF directly after a
// line-ending CR belongs to no line. Returns the characters those lines take,
// through the last one's CR, and leaves their lengths in lineLengths[0,
// bufferedLines), their sum in bufferedLength. Returns 0, counting nothing,
// when no line ends within the first kStretch characters, or with the
// search one position at a time: those lines go through the calls above.
// REQUIRES: startMatching; text as TextReader::bufferedText gives it.
// With a line open it returns 0 and counts nothing: the caller's next piece
// goes on with that line.
std::size_t matchBufferedLines(LineMatcher& matcher, std::string_view text);

// Counts what is still waiting; the table is then complete. A line still
// open is ended first.
// REQUIRES: startMatching.
void finishMatching(LineMatcher& matcher);

}  // namespace analyzer
