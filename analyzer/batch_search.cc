// The line matcher's piece-by-piece side: lines handed in whole or in
// pieces are gathered into the batch, each closed by a character 0, and the
// batch is searched and its lines counted when it is full, when the lines
// from the reader's buffer are to follow, and at the end. A line longer than
// a batch is searched in parts, each kept together with the end of the one
// before. Here too is the search one position at a time, the vector
// searches' reference, which finds every line through the batch.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "analyzer/line_matcher.h"
#include "analyzer/line_matcher_passes.h"

namespace analyzer {
namespace detail {
namespace {

// The searches go over positions [0, positions) of the batch: the batch
// length less two, as a fingerprint has three characters. This one, the
// vector searches' reference, looks at one position at a time.
void searchBatchScalar(MatcherState& state, int positions) {
  const unsigned char* data = batchData(state);
  Candidates list;
  int line = 0;
  for (int blockStart = 0; blockStart < positions; blockStart += 32) {
    int block = blockStart / 32;
    std::uint32_t marks = 0;
    std::uint32_t zeros = 0;
    int end = std::min(32, positions - blockStart);
    for (int k = 0; k < end; ++k) {
      const unsigned char* at = data + blockStart + k;
      if (kFilter.byCharacter[0][at[0]] & kFilter.byCharacter[1][at[1]] &
          kFilter.byCharacter[2][at[2]]) {
        marks |= std::uint32_t{1} << k;
      }
      if (at[0] == 0) zeros |= std::uint32_t{1} << k;
    }
    marks &= ~state.skip[block];
    state.skip[block] = 0;
    state.blockZeros[block] = zeros;
    state.blockLine[block] = line;
    line += PortableBits::markCount(zeros);
    for (; marks != 0; marks &= marks - 1) {
      list.position[list.count++] = blockStart + __builtin_ctz(marks);
    }
    if (list.count >= Candidates::kCapacity) {
      checkCandidates<kHash, PortableBits>(state, list, data);
    }
  }
  checkCandidates<kHash, PortableBits>(state, list, data);
}

// The rules of more than one text or of the line's own characters, for the
// closed lines [0, lines) of the batch; their sets are cleared.
void countClosedLines(MatcherState& state, int lines) {
  for (int line = 0; line < lines; ++line) {
    std::uint64_t set = state.known[line] | state.found[line];
    state.pendingOnes[board::kQuestionnaireSlot] +=
        (set & kQuestionnaireTexts) == kQuestionnaireTexts;
    if (set & bit(kTextHourMark)) {
      const std::array<char, 2>& start = state.startChars[line];
      ++state.pendingOnes[hourSlotOf(state.hours, startWord(start[0], start[1]))];
    }
    // Minutes: the three characters before the first "with". A line without
    // one, or with it so near the start that three characters do not fit,
    // adds nothing, and so does one whose characters the rule rejects.
    if ((set & kMinutesTexts) == kMinutesTexts && state.withPosition[line] >= 4) {
      float& hours = state.table->monthCount[board::kHoursOnLineSlot];
      countMinutes(state, hours, state.beforeWith[line].data());
    }
    state.found[line] = 0;
  }
}

// Copies a piece into the batch. Four overlapping 16-character moves cover
// any size from 16 to 64, the usual log line, without a branch on its
// length; shorter and longer pieces take their own ways.
inline void copyPiece(unsigned char* to, const char* from, std::size_t size) {
  if (size >= 16 && size <= 64) {
    std::size_t second = std::min<std::size_t>(16, size - 16);
    std::size_t third = size >= 32 ? size - 32 : 0;
    std::memcpy(to, from, 16);
    std::memcpy(to + second, from + second, 16);
    std::memcpy(to + third, from + third, 16);
    std::memcpy(to + size - 16, from + size - 16, 16);
  } else if (size > 64) {
    std::memcpy(to, from, size);
  } else if (size >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else if (size >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else if (size > 0) {
    to[0] = static_cast<unsigned char>(from[0]);
    to[size / 2] = static_cast<unsigned char>(from[size / 2]);
    to[size - 1] = static_cast<unsigned char>(from[size - 1]);
  }
}

}  // namespace

void countBatch(LineMatcher& matcher, bool lineIsOpen) {
  MatcherState& state = *matcher.state;
  unsigned char* data = batchData(state);
  // A zero after the last character keeps a text from being completed by
  // what an earlier batch left behind it.
  data[state.batchLength] = 0;
  int positions = state.batchLength - 2;
  if (positions > 0) {
    switch (matcher.kernel) {
      case SearchKernel::OnePosition:
        searchBatchScalar(state, positions);
        break;
      case SearchKernel::Portable:
        searchBatchPortable(state, positions);
        break;
      case SearchKernel::Avx2:
        if constexpr (kHaveAvx2Kernel) searchBatchAvx2(state, positions);
        break;
      case SearchKernel::Neon:
        if constexpr (kHaveNeonKernel) searchBatchNeon(state, positions);
        break;
    }
  }
  int open = state.lineCount;
  countClosedLines(state, open);
  int keep = 0;
  if (lineIsOpen) {
    std::int64_t inBatch = state.batchLength - std::max<std::int64_t>(state.lineBegin[open], 0);
    keep = static_cast<int>(std::min<std::int64_t>(inBatch, MatcherState::kKeep));
    std::memmove(data, data + state.batchLength - keep, static_cast<std::size_t>(keep));
    state.lineBegin[0] = state.lineBegin[open] - (state.batchLength - keep);
    state.startChars[0] = state.startChars[open];
    state.known[0] = state.known[open] | state.found[open];
    state.withPosition[0] = state.withPosition[open];
    state.beforeWith[0] = state.beforeWith[open];
    state.found[open] = 0;
  }
  state.batchLength = keep;
  state.lineCount = 0;
}

}  // namespace detail

using detail::MatcherState;

void startLine(LineMatcher& matcher) {
  MatcherState& state = *matcher.state;
  if (state.lineCount == MatcherState::kMaxLines ||
      state.batchLength > LineMatcher::kBatchSize - MatcherState::kKeep) {
    detail::countBatch(matcher, false);
  }
  matcher.lineLength = 0;
  state.lineOpen = true;
  state.lineStartLength = 0;
  state.lineBegin[state.lineCount] = state.batchLength;
  state.known[state.lineCount] = 0;
}

void matchLinePiece(LineMatcher& matcher, std::string_view piece) {
  MatcherState& state = *matcher.state;
  int line = state.lineCount;
  for (std::size_t i = 0; state.lineStartLength < 2 && i < piece.size(); ++i) {
    state.startChars[line][state.lineStartLength++] = piece[i];
  }
  matcher.lineLength += piece.size();
  for (;;) {
    // One place stays free for the line's closing zero.
    auto room = static_cast<std::size_t>(LineMatcher::kBatchSize - 1 - state.batchLength);
    if (piece.size() <= room) break;
    std::memcpy(detail::batchData(state) + state.batchLength, piece.data(), room);
    state.batchLength += static_cast<int>(room);
    piece.remove_prefix(room);
    detail::countBatch(matcher, true);
  }
  detail::copyPiece(detail::batchData(state) + state.batchLength, piece.data(), piece.size());
  state.batchLength += static_cast<int>(piece.size());
}

void endLine(LineMatcher& matcher) {
  MatcherState& state = *matcher.state;
  detail::batchData(state)[state.batchLength++] = 0;
  ++state.lineCount;
  state.lineOpen = false;
}

void matchLine(LineMatcher& matcher, std::string_view line) {
  MatcherState& state = *matcher.state;
  int batchLength = state.batchLength;
  int index = state.lineCount;
  int room = LineMatcher::kBatchSize - MatcherState::kKeep - batchLength;
  std::size_t size = line.size();
  if (index == MatcherState::kMaxLines || size < 5 || room <= 0 ||
      size >= static_cast<std::size_t>(room)) {
    startLine(matcher);
    matchLinePiece(matcher, line);
    endLine(matcher);
    return;
  }
  // The usual line: it fits the batch, it has two characters for the hour
  // rule and, as a rule, a "] -" after them, which needs no search then.
  matcher.lineLength = size;
  state.lineStartLength = 2;
  state.lineBegin[index] = batchLength;
  state.startChars[index] = {line[0], line[1]};
  bool hourMark = line[2] == ']' && line[3] == ' ' && line[4] == '-';
  state.known[index] = hourMark ? detail::bit(kTextHourMark) : 0;
  auto mark = static_cast<unsigned>(batchLength + 2);
  state.skip[mark / 32] |= std::uint32_t{hourMark} << (mark % 32);
  unsigned char* data = detail::batchData(state);
  detail::copyPiece(data + batchLength, line.data(), size);
  data[batchLength + static_cast<int>(size)] = 0;
  state.batchLength = batchLength + static_cast<int>(size) + 1;
  state.lineCount = index + 1;
}

}  // namespace analyzer
