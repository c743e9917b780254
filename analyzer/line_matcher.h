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
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "analyzer/counted_texts.h"
#include "analyzer/stat_table.h"
#include "textio/extended.h"

namespace analyzer {

// How the matcher finds where a text may start. Every processor has the
// search in 16-byte vectors; x86-64 processors with AVX2 take the 32-byte
// one. The search one position at a time is the vector searches' reference
// in the tests; it counts every line through the batch, none in the buffer.
enum class SearchKernel : std::uint8_t { OnePosition, Portable, Avx2 };

// The kernel that startMatching picks: the fastest this processor runs.
SearchKernel fastestKernel();

struct LineMatcher {
  // Characters of the current line so far.
  std::uint64_t lineLength = 0;

  // The rest belongs to the matcher. Lines stand in the batch one after the
  // other, each closed by a character 0, which no line holds (the reader
  // drops it) and no text holds: a text is never found across two lines, and
  // the zeros before a position tell its line.
  static constexpr int kBatchSize = 16 * 1024;
  static constexpr int kBlocks = kBatchSize / 32 + 1;
  // What matchBufferedLines looks at in one call: at most this many
  // characters, and so at most this many lines.
  static constexpr int kStretch = 8 * 1024;
  static constexpr int kMaxLines = kStretch + 1;
  static constexpr int kFront = 32;  // zeros before the batch, for reads before its start
  static constexpr int kSlack = 64;  // room after it, for whole-block reads
  static constexpr int kKeep = 24;   // what a long line keeps from one part for the next

  StatTable* table = nullptr;
  // fastestKernel() unless a test sets another after startMatching (Avx2
  // only where fastestKernel() is Avx2); all of them count the same.
  SearchKernel kernel = SearchKernel::Portable;
  std::array<std::uint64_t, kSlotCount + 1> pendingOnes{};
  int batchLength = 0;
  int lineCount = 0;  // lines closed in the batch; the current line has this index
  int lineStartLength = 0;
  // Per line of the batch. The texts known before the search (one bit per
  // CountedText: a "] -" after the hour, what earlier parts of a long line
  // held) and those the search found; where the line begins in the batch
  // (below 0 for a later part of a long line); its first two characters;
  // where its first "with" begins, counting the line's first character as 1,
  // and the three characters before it (both only once "with" is in a set).
  std::array<std::uint64_t, kMaxLines> known{};
  std::array<std::uint64_t, kMaxLines> found{};
  std::array<std::int64_t, kMaxLines> lineBegin{};
  std::array<std::array<char, 2>, kMaxLines> startChars{};
  std::array<std::uint64_t, kMaxLines> withPosition{};
  std::array<std::array<char, 3>, kMaxLines> beforeWith{};
  // Per 32 positions of the batch: those the search passes over (the known
  // "] -" after the hour), the line closings among them, and the line that
  // the first of them belongs to.
  std::array<std::uint32_t, kBlocks> skip{};
  std::array<std::uint32_t, kBlocks> blockZeros{};
  std::array<std::int32_t, kBlocks> blockLine{};
  alignas(64) unsigned char buffer[kFront + kBatchSize + kSlack] = {};
  // For matchBufferedLines: where each line's CR stands, the candidate
  // positions of a stretch (both with room for positions written ahead) and
  // the hash slots of those kept by a search that sifts them, and the
  // lengths of the lines counted.
  std::array<std::int32_t, kStretch + 32> lineEnds{};
  std::array<std::int32_t, kStretch + 32> stretchCandidates{};
  std::array<std::uint8_t, kStretch + 32> stretchCandidateSlots{};
  // Per 64 positions of a stretch: its line ends, its hour marks, and the
  // line that the first of them belongs to.
  std::array<std::uint64_t, kStretch / 64 + 2> stretchEnds{};
  std::array<std::uint64_t, kStretch / 64 + 2> stretchHours{};
  std::array<std::int32_t, kStretch / 64 + 2> stretchLine{};
  // For a search that lists a stretch's candidates after marking them all:
  // per 64 positions the candidates and their number.
  std::array<std::array<std::uint64_t, 2>, kStretch / 64> stretchCandidateMarks{};
  // Lines of a stretch left for after its loop: those with "Logged:" and "with".
  std::array<std::int32_t, kStretch> minuteLines{};
  std::array<std::uint32_t, kStretch> lineLengths{};
  int bufferedLines = 0;
  std::uint64_t bufferedLength = 0;  // their lengths' sum
};

// Counts go to table, which must outlive the matching.
void startMatching(LineMatcher& matcher, StatTable& table);
void startLine(LineMatcher& matcher);
// The next piece of the current line. A piece never holds a character 0.
void matchLinePiece(LineMatcher& matcher, std::string_view piece);
void endLine(LineMatcher& matcher);
// A whole line in one piece: startLine, matchLinePiece and endLine at once.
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
std::size_t matchBufferedLines(LineMatcher& matcher, std::string_view text);
// Counts what is still waiting; the table is then complete.
void finishMatching(LineMatcher& matcher);

// The hours of 0 to 99 minutes, as Extended(minutes) / 60 gives them.
extern const std::array<textio::Extended, 100> kHoursOfMinutes;

// value + 1 + 1 + ... (times ones), each sum rounded to a float: how the
// counts that only ever grow by 1 are added once their lines are searched.
float addOneRepeatedly(float value, std::uint64_t times);

}  // namespace analyzer
