// The line matcher's own header, for its files alone: the state behind
// LineMatcher, the bit operations of the searches' masks, and the passes that
// both vector kernels run (each kernel file instantiates them with its few
// vector steps, so that they are compiled with its instructions and inlined
// into its entry points).
//
// Implementation details. A text counts once per line, so each line keeps
// the set of texts in it; a text new to its line gives its slot a 1, which
// waits with the others as a pending count until the end: every slot but 22
// only ever grows by 1, and addOneRepeatedly gives the float that adding 1
// line by line gives. The rules that need more than one text or the line's
// own characters (minutes, hour, "QUES" with "completed") are applied line
// by line once the texts are found; the minutes, the one rule whose order
// matters, in line order.
//
// Most lines are searched where they lie in the reader's buffer, a stretch
// at a time: the same pass finds their line ends, and "] -" right after the
// hour, in nearly every line, is counted from the mark alone. Lines that do
// not lie whole in the buffer are gathered into a batch, each closed by a
// character 0, and searched there. Both block searches go through the same
// passes (the kernels give each pass its few vector steps).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "analyzer/byte_vectors.h"
#include "analyzer/counted_texts.h"
#include "analyzer/fingerprints.h"
#include "analyzer/line_matcher.h"
#include "analyzer/line_rules.h"
#include "analyzer/stat_table.h"
#include "board/slots.h"
#include "textio/text_reader.h"

// The AVX2 kernel (avx2_kernel.cc) is built on x86-64 unless the build
// leaves it out (LOGTALLY_AVX2=OFF).
#if (defined(__x86_64__) || defined(__i386__)) && !defined(LOGTALLY_NO_AVX2)
#define LOGTALLY_HAVE_AVX2_KERNEL 1
#else
#define LOGTALLY_HAVE_AVX2_KERNEL 0
#endif
// 32-bit ARM has the NEON kernel (neon_kernel.cc) beside the 16-byte one
// without NEON, its baseline's.
#if defined(__arm__) && !defined(__aarch64__)
#define LOGTALLY_HAVE_NEON_KERNEL 1
#else
#define LOGTALLY_HAVE_NEON_KERNEL 0
#endif

namespace analyzer::detail {

inline constexpr bool kHaveAvx2Kernel = LOGTALLY_HAVE_AVX2_KERNEL;
inline constexpr bool kHaveNeonKernel = LOGTALLY_HAVE_NEON_KERNEL;

struct MatcherState {
  // Lines stand in the batch one after the other, each closed by a character
  // 0, which no line holds (the reader drops it) and no text holds: a text is
  // never found across two lines, and the zeros before a position tell its
  // line.
  static constexpr int kBatchSize = LineMatcher::kBatchSize;
  static constexpr int kBlocks = kBatchSize / 32 + 1;
  static constexpr int kStretch = LineMatcher::kStretch;
  // At most this many lines in a batch, and in a stretch.
  static constexpr int kMaxLines = kStretch + 1;
  static constexpr int kFront = 32;  // zeros before the batch, for reads before its start
  static constexpr int kSlack = 64;  // room after it, for whole-block reads
  static constexpr int kKeep = 24;   // what a long line keeps from one part for the next

  StatTable* table = nullptr;
  std::vector<std::uint16_t>* minutesInOrder = nullptr;  // LineMatcher::minutesInOrder
  HourCache hours;                                       // the hour rule's answers by line start
  std::array<std::uint64_t, kSlotCount + 1> pendingOnes{};
  int batchLength = 0;
  int lineCount = 0;  // lines closed in the batch; the current line has this index
  int lineStartLength = 0;
  bool lineOpen = false;  // from startLine to endLine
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
  // For matchBufferedLines: where each line's CR stands and the candidate
  // positions of a stretch, both with room for positions written ahead, and
  // the hash slots of those kept by a search that sifts them.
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
  // Lines of a stretch left for after its loop: those with "Logged:" and
  // "with"; and the lengths of its lines, LineMatcher::lineLengths.
  std::array<std::int32_t, kStretch> minuteLines{};
  std::array<std::uint32_t, kStretch> lineLengths{};
};

// A text that ends in a part may begin up to kLongestText - 1 characters
// into what the part before left, and a "with" found there needs the three
// before it.
static_assert(MatcherState::kKeep >= kLongestText - 1 && MatcherState::kKeep >= 3 + 3,
              "a long line keeps too little of one part to see a text split between parts");
static_assert(MatcherState::kFront >= kLongestText, "the comparison reads before the batch");
static_assert(MatcherState::kSlack >= kComparedLength + 34,
              "the comparison and block reads need more slack");

// The kernels' entry points: the batch's search and a stretch's whole
// matching, each compiled with its kernel's instructions. The AVX2 ones
// exist where kHaveAvx2Kernel is true, the NEON ones where kHaveNeonKernel
// is; haveAvx2 and haveNeon tell whether this processor runs them.
void searchBatchPortable(MatcherState& state, int positions);
std::size_t matchStretchPortable(LineMatcher& matcher, std::string_view text);
bool haveAvx2();
void searchBatchAvx2(MatcherState& state, int positions);
std::size_t matchStretchAvx2(LineMatcher& matcher, std::string_view text);
bool haveNeon();
void searchBatchNeon(MatcherState& state, int positions);
std::size_t matchStretchNeon(LineMatcher& matcher, std::string_view text);

// Searches and counts the batch with the matcher's kernel (batch_search.cc).
// An open line keeps the end of its characters and what was found in it, as
// the first line of the next batch.
void countBatch(LineMatcher& matcher, bool lineIsOpen);

inline std::uint64_t loadWord(const unsigned char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

inline std::uint32_t loadKey(const unsigned char* at) {
  std::uint32_t word;
  std::memcpy(&word, at, sizeof word);
  return word & 0xFFFFFFu;  // first character lowest
}

// Positions in the batch count from its first character; the front zeros
// stand at -kFront to -1.
inline unsigned char* batchData(MatcherState& state) { return state.buffer + MatcherState::kFront; }

constexpr std::uint64_t bit(int text) { return std::uint64_t{1} << text; }

// A line's minutes, from the three characters before its first "with":
// added to hours, or listed where the caller takes them in order.
inline void countMinutes(MatcherState& state, float& hours, const char* beforeWith) {
  if (state.minutesInOrder == nullptr) {
    hours = addMinutes(hours, beforeWith);
    return;
  }
  int minutes = minutesBeforeWith(beforeWith);
  if (minutes >= 0) state.minutesInOrder->push_back(static_cast<std::uint16_t>(minutes));
}

// Candidate positions of a batch, gathered a few blocks at a time.
struct Candidates {
  static constexpr int kCapacity = 256;
  int count = 0;
  std::array<std::int32_t, kCapacity + 32> position{};
};

// The sets of texts that the rules of more than one text look for.
inline constexpr std::uint64_t kQuestionnaireTexts = bit(kTextQues) | bit(kTextCompleted);
inline constexpr std::uint64_t kMinutesTexts = bit(kTextLogged) | bit(kTextWith);

// Where a line's first "with" begins (its fingerprint is its start), and the
// three characters before it. Rare, and kept out of the candidate loop.
[[gnu::noinline]] inline void recordFirstWith(MatcherState& state, const unsigned char* data,
                                              int begin, int line) {
  std::uint64_t withPosition = static_cast<std::uint64_t>(begin - state.lineBegin[line]) + 1;
  state.withPosition[line] = withPosition;
  if (withPosition >= 4) std::memcpy(state.beforeWith[line].data(), data + begin - 3, 3);
}

// The operations on the searches' masks of 32 and 64 positions: the lowest
// mark's place, the marks without it, their number, and the marks below a
// place (at most the width). Here those that every processor has; the AVX2
// kernel has its own. Baseline x86-64 has no population count
// instruction, and the library's function costs more than counting in a
// register; the lowest mark of none is some place that none of these reads.
struct PortableBits {
#if defined(__POPCNT__) || defined(__aarch64__)
  static constexpr bool kCountsInOneStep = true;
#else
  static constexpr bool kCountsInOneStep = false;
#endif
  static int lowestMark(std::uint32_t marks) { return __builtin_ctz(marks | 0x80000000u); }
  static int lowestMark(std::uint64_t marks) {
    return __builtin_ctzll(marks | std::uint64_t{1} << 63);
  }
  static std::uint32_t withoutLowest(std::uint32_t marks) { return marks & (marks - 1); }
  static std::uint64_t withoutLowest(std::uint64_t marks) { return marks & (marks - 1); }
  static int markCount(std::uint32_t marks) { return markCount(std::uint64_t{marks}); }
  static int markCount(std::uint64_t marks) {
    if constexpr (kCountsInOneStep) {
      return __builtin_popcountll(marks);
    } else {
      marks -= (marks >> 1) & 0x5555555555555555u;
      marks = (marks & 0x3333333333333333u) + ((marks >> 2) & 0x3333333333333333u);
      marks = (marks + (marks >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
      return static_cast<int>((marks * 0x0101010101010101u) >> 56);
    }
  }
  // The marks of words [0, count).
  static int markCount(const std::uint64_t* words, int count) {
    if constexpr (kCountsInOneStep) {
      int total = 0;
      for (int i = 0; i < count; ++i) total += markCount(words[i]);
      return total;
    } else {
      return countBits(words, count);
    }
  }
  static std::uint32_t marksBelow(std::uint32_t marks, unsigned place) {
    return place < 32 ? marks & ((std::uint32_t{1} << place) - 1) : marks;
  }
  static std::uint64_t marksBelow(std::uint64_t marks, unsigned place) {
    return place < 64 ? marks & ((std::uint64_t{1} << place) - 1) : marks;
  }
};

// The texts whose fingerprints stand at the listed positions, if they are
// there whole, join the sets of their lines, and a text new to its line gives
// its slot a pending 1. The candidates come in position order, so a line's
// set is built up in a register and stored after each candidate, and the
// store is never read back within the loop. Inlined into each search, to be
// compiled with its instructions.
// The candidates' characters are at data: the batch, or the reader's buffer;
// hash holds the fingerprints of the search that found them.
template <const FingerprintHash& hash, typename Bits, typename List>
inline void checkCandidates(MatcherState& state, List& list, const unsigned char* data) {
  if (list.count == 0) return;
  auto lineOf = [&state](int position) {
    auto at = static_cast<unsigned>(position);
    std::uint32_t before = Bits::marksBelow(state.blockZeros[at / 32], at % 32);
    return state.blockLine[at / 32] + Bits::markCount(before);
  };
  int current = lineOf(list.position[0]);
  // The first line may have had candidates in the list before this one.
  std::uint64_t set = state.known[current] | state.found[current];
  for (int i = 0; i < list.count; ++i) {
    int position = list.position[i];
    int line = lineOf(position);
    std::uint32_t key = loadKey(data + position);
    const HashSlot& slot = hash.slots[hashSlot(key, hash.multiplier)];
    // Less than kLongestText characters before the batch (MatcherState::kFront
    // zeros are there), which never match.
    const unsigned char* at = data + position - slot.fingerprint;
    std::uint64_t difference = ((loadWord(at) ^ slot.word[0]) & slot.mask[0]) |
                               ((loadWord(at + 8) ^ slot.word[1]) & slot.mask[1]) |
                               ((loadWord(at + 16) ^ slot.word[2]) & slot.mask[2]);
    std::uint64_t hit = static_cast<std::uint64_t>(slot.key == key) & (difference == 0);
    // A mask, not a branch: whether the line goes on is as good as random.
    std::uint64_t sameLine = std::uint64_t{0} - static_cast<std::uint64_t>(line == current);
    set = (set & sameLine) | (state.known[line] & ~sameLine);
    current = line;
    std::uint64_t isNew = hit & ~(set >> slot.text);
    if (slot.text == kTextWith && isNew) recordFirstWith(state, data, position, line);
    state.pendingOnes[slot.countSlot] += isNew;
    set |= isNew << slot.text;
    state.found[line] = set;
  }
  list.count = 0;
}

// A kernel is the few vector steps of the passes below: the marks of a batch
// block and of a stretch block, a text compared whole, the first "with" of a
// line, and counts in 16-bit lanes, with the fingerprint hash of its search
// and the bit operations it has (avx2_kernel.cc, portable_kernel.cc). Each
// kernel's passes are compiled with its instructions, everything inlined
// into its entry points.

// What a kernel finds in 32 positions of the batch: where a text (or "] -")
// may start, and the characters 0 that close lines.
struct BatchMarks {
  std::uint32_t candidates;
  std::uint32_t zeros;
};

// What a kernel finds in 64 positions of a stretch.
struct BlockMarks {
  std::uint64_t candidates;  // where a text other than "] -" may start
  std::uint64_t hours;       // where "] -" starts
  std::uint64_t crs;
  std::uint64_t lfs;
  // Characters 0 and 26: a kernel may give only whether there are any, and
  // their places through stopPlaces.
  std::uint64_t stops;
};

// Appends blockStart plus the position of each of `count` marks, lowest
// first. The first `ahead` entries are written whether or not their marks
// exist (the lists keep room for them), so that the usual block, with at
// most that many, takes no branch that could go wrong.
template <typename Bits, int ahead, typename Marks>
inline void appendCountedPositions(std::int32_t* to, int blockStart, Marks marks, int count) {
#pragma GCC unroll 8
  for (int i = 0; i < ahead; ++i) {
    to[i] = blockStart + Bits::lowestMark(marks);
    marks = Bits::withoutLowest(marks);
  }
  for (int i = ahead; i < count; ++i) {
    to[i] = blockStart + Bits::lowestMark(marks);
    marks = Bits::withoutLowest(marks);
  }
}

// The same for marks not counted yet; returns how many there are.
template <typename Bits, int ahead, typename Marks>
inline int appendPositions(std::int32_t* to, int blockStart, Marks marks) {
  if constexpr (Bits::kCountsInOneStep) {
    int count = Bits::markCount(marks);
    appendCountedPositions<Bits, ahead>(to, blockStart, marks, count);
    return count;
  } else {
    // Counted on the way: cheaper than counting the bits first.
    int count = 0;
#pragma GCC unroll 8
    for (int i = 0; i < ahead; ++i) {
      to[i] = blockStart + Bits::lowestMark(marks);
      count += marks != 0;
      marks = Bits::withoutLowest(marks);
    }
    for (; marks != 0; marks = Bits::withoutLowest(marks)) {
      to[count++] = blockStart + Bits::lowestMark(marks);
    }
    return count;
  }
}

// The batch's search over positions [0, positions), 32 a step, as
// searchBatchScalar (batch_search.cc), its reference, does it one at a time.
template <typename Kernel>
inline void searchBatch(MatcherState& state, int positions) {
  const Kernel kernel;
  const unsigned char* data = batchData(state);
  Candidates list;
  int line = 0;
  for (int blockStart = 0; blockStart < positions; blockStart += 32) {
    int block = blockStart / 32;
    BatchMarks marks = kernel.markBatch(data + blockStart);
    // The last block may reach past the batch: only its first positions count.
    auto inside = static_cast<unsigned>(std::min(positions - blockStart, 32));
    std::uint32_t candidates = Kernel::marksBelow(marks.candidates & ~state.skip[block], inside);
    std::uint32_t zeros = Kernel::marksBelow(marks.zeros, inside);
    state.skip[block] = 0;
    state.blockZeros[block] = zeros;
    state.blockLine[block] = line;
    line += Kernel::markCount(zeros);
    // Two candidates are written whether or not they exist, so that the
    // usual block, with none or one, takes no branch that could go wrong.
    list.count +=
        appendPositions<Kernel, 2>(list.position.data() + list.count, blockStart, candidates);
    if (list.count >= Candidates::kCapacity) {
      checkCandidates<Kernel::hash, Kernel>(state, list, data);
    }
  }
  checkCandidates<Kernel::hash, Kernel>(state, list, data);
}

static_assert(textio::TextReader::kReadableBefore >=
                      static_cast<std::size_t>(std::max(kLongestText, kWindowBefore)) &&
                  textio::TextReader::kReadableAfter >= 66,
              "the stretch search reads around the reader's buffered text");

// What a stretch's search leaves for the counting: the line ends, the
// candidates, and per 64 positions the line ends, the hour marks and the
// line that the first of them belongs to.
struct StretchSearch {
  std::int32_t* ends;
  std::int32_t* candidates;
  std::uint64_t* blockEnds;
  std::uint64_t* blockHours;
  std::int32_t* blockLine;
  std::array<std::uint64_t, 2>* blockCandidates;
  std::uint8_t* candidateSlots;  // their hash slots, where they are sifted
  int lines = 0;
  int candidateCount = 0;
};

// What the search carries from one block to the next; a local of the
// search, so that it stays in registers.
struct BlockCarry {
  int lines = 0;
  int candidateCount = 0;
  std::uint64_t lf = 0;            // an LF at the last position of the block before
  std::uint64_t previousEnds = 0;  // the line ends of the block before
};

template <typename Kernel>
inline void addLineEnds(const StretchSearch& search, BlockCarry& carry, int blockStart,
                        const BlockMarks& marks) {
  std::uint64_t lfBefore = marks.lfs << 1 | carry.lf;
  carry.lf = marks.lfs >> 63;
  std::uint64_t lineEnds = marks.crs & ~lfBefore;
  // A CR after an LF ends a line only when that LF is the one consumed
  // with the CR two places back, that is when that CR ended a line. Rare
  // (an empty line), and settled in order, one CR at a time.
  for (std::uint64_t doubtful = marks.crs & lfBefore; doubtful != 0;
       doubtful = Kernel::withoutLowest(doubtful)) {
    auto i = static_cast<unsigned>(Kernel::lowestMark(doubtful));
    std::uint64_t twoBefore = i >= 2 ? lineEnds >> (i - 2) : carry.previousEnds >> (62 + i);
    lineEnds |= (twoBefore & 1) << i;
  }
  carry.previousEnds = lineEnds;
  int block = blockStart / 64;
  search.blockEnds[block] = lineEnds;
  search.blockHours[block] = marks.hours;
  search.blockLine[block] = carry.lines;
  carry.lines += appendPositions<Kernel, 2>(search.ends + carry.lines, blockStart, lineEnds);
}

template <typename Kernel>
inline void addBlock(const StretchSearch& search, BlockCarry& carry, int blockStart,
                     const BlockMarks& marks) {
  addLineEnds<Kernel>(search, carry, blockStart, marks);
  carry.candidateCount += appendPositions<Kernel, Kernel::kCandidatesAhead>(
      search.candidates + carry.candidateCount, blockStart, marks.candidates);
}

// One pass over [0, limit) of the reader's buffer, up to its first character
// 0 or 26: the line ends, "] -" and the candidates of the other texts.
template <typename Kernel>
inline void searchStretch(const Kernel& kernel, const unsigned char* data, int limit,
                          StretchSearch& result) {
  // A copy of the pointers that the stores cannot touch, kept in registers.
  const StretchSearch search = result;
  BlockCarry carry;
  int blockStart = 0;
  if constexpr (Kernel::kCandidatesAfter) {
    // The candidates are counted here too, where the processor has room for
    // it, so that the listing needs no count of its own.
    int blocks = 0;
    for (; blockStart + 64 <= limit; blockStart += 64) {
      BlockMarks marks = kernel.markBlock(data + blockStart);
      if (marks.stops != 0) break;
      addLineEnds<Kernel>(search, carry, blockStart, marks);
      search.blockCandidates[blocks++] = {
          marks.candidates, static_cast<std::uint64_t>(Kernel::markCount(marks.candidates))};
    }
    for (int block = 0; block < blocks; ++block) {
      auto [candidates, count] = search.blockCandidates[block];
      appendCountedPositions<Kernel, Kernel::kCandidatesAhead>(
          search.candidates + carry.candidateCount, 64 * block, candidates,
          static_cast<int>(count));
      carry.candidateCount += static_cast<int>(count);
    }
  } else {
    for (; blockStart + 64 <= limit; blockStart += 64) {
      BlockMarks marks = kernel.markBlock(data + blockStart);
      if (marks.stops != 0) break;
      addBlock<Kernel>(search, carry, blockStart, marks);
    }
  }
  if (blockStart < limit) {
    BlockMarks marks = kernel.markBlock(data + blockStart);
    auto inside = static_cast<unsigned>(limit - blockStart);
    if (marks.stops != 0) {
      std::uint64_t stops = kernel.stopPlaces(data + blockStart);
      inside = std::min(inside, static_cast<unsigned>(Kernel::lowestMark(stops)));
    }
    marks.candidates = Kernel::marksBelow(marks.candidates, inside);
    marks.hours = Kernel::marksBelow(marks.hours, inside);
    marks.crs = Kernel::marksBelow(marks.crs, inside);
    marks.lfs = Kernel::marksBelow(marks.lfs, inside);
    addBlock<Kernel>(search, carry, blockStart, marks);
    blockStart += 64;
  }
  // An empty last line asks for the hour mark two places on; a block's line
  // ends are those up to the next block's first line, and beyond the last
  // line end two more stand past every position.
  search.blockHours[blockStart / 64] = 0;
  search.blockLine[blockStart / 64] = carry.lines;
  search.ends[carry.lines] = limit;
  search.ends[carry.lines + 1] = limit;
  result.lines = carry.lines;
  result.candidateCount = carry.candidateCount;
}

// Keeps, in order, the candidates whose three characters are a fingerprint
// of the search, and their slots for the check: a few operations for each of
// the many that are not, where the whole check would take several times as
// many.
template <typename Kernel>
inline void siftCandidates(const unsigned char* data, StretchSearch& search) {
  int kept = 0;
#pragma GCC unroll 2
  for (int i = 0; i < search.candidateCount; ++i) {
    std::int32_t position = search.candidates[i];
    std::uint32_t key = loadKey(data + position);
    std::uint32_t index = hashSlot(key, Kernel::hash.multiplier);
    search.candidates[kept] = position;
    search.candidateSlots[kept] = static_cast<std::uint8_t>(index);
    kept += Kernel::hash.keys[index] == key;
  }
  search.candidateCount = kept;
}

// The line of a candidate at `position`: the line ends before its block
// and those before it in the block.
template <typename Kernel>
inline int lineOfCandidate(const StretchSearch& search, unsigned position) {
  unsigned block = position / 64;
  int line = search.blockLine[block];
  if constexpr (!Kernel::kCountsInOneStep) {
    // The usual candidate has at most two line ends between it and its
    // block's start, which need no count: when the third line end from the
    // block on lies beyond the candidate, so do all later ones. (The list
    // goes on past the last line with two ends at the stretch's limit.)
    const std::int32_t* ends = search.ends + line;
    auto at = static_cast<std::int32_t>(position);
    if (ends[2] >= at) return line + (ends[0] < at) + (ends[1] < at);
  }
  return line + Kernel::markCount(Kernel::marksBelow(search.blockEnds[block], position % 64));
}

// The texts at the candidates, checked whole in one or two vector
// comparisons each, join the sets of their lines; a text new to its line
// gives its slot a pending 1. Every set starts empty (the sets are cleared
// once counted), and the candidates come in position order, so a line's set
// is built up in a register and stored after each candidate, never read back.
template <typename Kernel>
inline void checkStretchCandidates(const Kernel& kernel, MatcherState& state,
                                   const unsigned char* data, const StretchSearch& search) {
  const int count = search.candidateCount;
  const std::int32_t* candidates = search.candidates;
  int current = -1;
  std::uint64_t set = 0;
  for (int i = 0; i < count; ++i) {
    auto position = static_cast<unsigned>(candidates[i]);
    int line = lineOfCandidate<Kernel>(search, position);
    std::uint32_t index;
    if constexpr (Kernel::kSiftsCandidates) {
      index = search.candidateSlots[i];
    } else {
      index = hashSlot(loadKey(data + position), Kernel::hash.multiplier);
    }
    const HashSlot& slot = Kernel::hash.slots[index];
    std::uint32_t equal = kernel.windowMatch(data + position - kWindowBefore, index);
    // The window holds the fingerprint, so a whole match is a match of the key too.
    std::uint64_t hit = (equal & slot.byteMask) == slot.byteMask;
    // A select, not a branch: whether the line goes on is as good as random.
    set = line == current ? set : 0;
    current = line;
    std::uint64_t isNew = hit & ~(set >> slot.text);
    state.pendingOnes[slot.countSlot] += isNew;
    set |= isNew << slot.text;
    state.found[line] = set;
  }
}

// Whether "] -" stands somewhere in [begin, end).
template <typename Kernel>
bool hourMarkWithin(const StretchSearch& search, int begin, int end) {
  for (int position = begin; position < end; position = (position / 64 + 1) * 64) {
    auto from = static_cast<unsigned>(position % 64);
    auto to = static_cast<unsigned>(std::min(end - position / 64 * 64, 64));
    if (Kernel::marksBelow(search.blockHours[position / 64], to) >> from) return true;
  }
  return false;
}

// A line's first two characters as startWord gives them.
inline std::uint16_t startAt(const unsigned char* line) {
  std::uint16_t start;
  std::memcpy(&start, line, sizeof start);
  return start;
}

// The hour rule for the lines of a stretch that the loop below leaves out,
// with "] -" elsewhere than right after the first two characters; or, for
// everyLine, for every line with "] -", the loop's hours left aside.
template <typename Kernel>
void countOtherHourMarks(MatcherState& state, const unsigned char* data,
                         const StretchSearch& search, bool everyLine) {
  int begin = 0;
  for (int line = 0; line < search.lines; ++line) {
    int end = search.ends[line];
    auto mark = static_cast<unsigned>(begin + 2);
    bool atHour = end - begin >= 5 && ((search.blockHours[mark / 64] >> (mark % 64)) & 1) != 0;
    bool counted = atHour && !everyLine;
    if (!counted && hourMarkWithin<Kernel>(search, begin, end)) {
      ++state.pendingOnes[hourSlotOf(state.hours, startAt(data + begin))];
    }
    begin = end + 1 + (data[end + 1] == '\n');
  }
}

// Where line `line` of a stretch begins.
inline int stretchLineBegin(const unsigned char* data, const StretchSearch& search, int line) {
  if (line == 0) return 0;
  int end = search.ends[line - 1];
  return end + 1 + (data[end + 1] == '\n');
}

// The rules of the stretch's lines, in order, and their lengths. Nearly
// every line has its "] -" right after its first two characters, which give
// a known hour: those lines are counted in the loop, without a branch. The
// minutes lines, far fewer, are only listed there and counted after it, in
// line order; the other hour marks, if there are any, are found by a second
// look at the lines, which also counts every hour of a stretch where a start
// is met for the first time.
template <typename Kernel>
inline void countStretchLines(const Kernel& kernel, LineMatcher& matcher, MatcherState& state,
                              const unsigned char* data, const StretchSearch& search) {
  // Per hour a 16-bit count in one of 32 vector lanes (a stretch has fewer
  // than 65536 lines); the lines with "] -" right after their start count
  // in the lane of the hour that the cache has for it, kNoHour or kUnknown
  // included, and the others in lane 31.
  static_assert(LineMatcher::kStretch < 65536, "an hour's count must fit 16 bits");
  constexpr unsigned kNoMark = 31;
  static_assert(HourCache::kNoHour < kNoMark && HourCache::kUnknown < kNoMark);
  typename Kernel::Lanes hourLanes;
  std::uint64_t questionnaires = 0;
  int minuteLines = 0;
  std::int32_t* minuteLine = state.minuteLines.data();
  const std::int32_t* ends = search.ends;
  const std::uint64_t* blockHours = search.blockHours;
  std::uint64_t* found = state.found.data();
  const std::uint8_t* startHours = state.hours.hours.data();
  std::uint32_t* lengths = state.lineLengths.data();
  std::uint64_t total = 0;
  int begin = 0;
  const int lines = search.lines;
  for (int line = 0; line < lines; ++line) {
    int end = ends[line];
    int length = end - begin;
    lengths[line] = static_cast<std::uint32_t>(length);
    total += static_cast<std::uint32_t>(length);
    std::uint64_t set = found[line];
    found[line] = 0;
    // "] -" right after the line's first two characters: it then lies in
    // the line, whose length is at least 5.
    auto mark = static_cast<unsigned>(begin + 2);
    auto atHour =
        static_cast<std::uint32_t>((length >= 5) & (blockHours[mark / 64] >> (mark % 64)));
    unsigned hour = startHours[startAt(data + begin)];
    hourLanes.count(atHour ? hour : kNoMark);
    questionnaires += (set & kQuestionnaireTexts) == kQuestionnaireTexts;
    minuteLine[minuteLines] = line;
    minuteLines += (set & kMinutesTexts) == kMinutesTexts;
    begin = end + 1 + (data[end + 1] == '\n');
  }
  matcher.bufferedLength = total;
  std::array<std::uint16_t, 32> hourCounts;
  hourLanes.store(hourCounts);
  // A start met for the first time: its hour is not known yet.
  const bool unknownStart = hourCounts[HourCache::kUnknown] != 0;
  int hourMarksCounted = 0;
  for (int hour = 0; hour < 24 && !unknownStart; ++hour) {
    state.pendingOnes[board::kFirstHourSlot + hour] += hourCounts[hour];
    hourMarksCounted += hourCounts[hour];
  }
  state.pendingOnes[board::kQuestionnaireSlot] += questionnaires;
  float hours = state.table->monthCount[board::kHoursOnLineSlot];
  for (int i = 0; i < minuteLines; ++i) {
    int line = minuteLine[i];
    int lineBegin = stretchLineBegin(data, search, line);
    int with = kernel.firstWith(data + lineBegin, static_cast<int>(lengths[line]));
    if (with >= 3)
      countMinutes(state, hours, reinterpret_cast<const char*>(data + lineBegin + with - 3));
  }
  state.table->monthCount[board::kHoursOnLineSlot] = hours;
  // Every hour mark in the stretch's lines, against those counted: a line
  // with a mark is counted at most once, so equal numbers leave none out.
  int lastEnd = ends[lines - 1];
  int hourMarks = Kernel::markCount(blockHours, lastEnd / 64) +
                  Kernel::markCount(Kernel::marksBelow(blockHours[lastEnd / 64],
                                                       static_cast<unsigned>(lastEnd % 64)));
  if (hourMarks != hourMarksCounted) {
    countOtherHourMarks<Kernel>(state, data, search, unknownStart);
  }
}

// The whole lines at the start of text, found and counted where they lie.
template <typename Kernel>
inline std::size_t matchStretch(LineMatcher& matcher, std::string_view text) {
  const Kernel kernel;
  MatcherState& state = *matcher.state;
  auto data = reinterpret_cast<const unsigned char*>(text.data());
  int limit = static_cast<int>(std::min<std::size_t>(text.size(), LineMatcher::kStretch));
  StretchSearch search{state.lineEnds.data(),
                       state.stretchCandidates.data(),
                       state.stretchEnds.data(),
                       state.stretchHours.data(),
                       state.stretchLine.data(),
                       state.stretchCandidateMarks.data(),
                       state.stretchCandidateSlots.data()};
  searchStretch(kernel, data, limit, search);
  if (search.lines == 0) return 0;
  int end = search.ends[search.lines - 1];  // the last whole line's CR
  // Candidates from there on belong to a line that goes on past the stretch.
  while (search.candidateCount > 0 && search.candidates[search.candidateCount - 1] >= end) {
    --search.candidateCount;
  }
  if constexpr (Kernel::kSiftsCandidates) siftCandidates<Kernel>(data, search);
  checkStretchCandidates(kernel, state, data, search);
  countStretchLines(kernel, matcher, state, data, search);
  matcher.bufferedLines = search.lines;
  return static_cast<std::size_t>(end) + 1;
}

}  // namespace analyzer::detail
