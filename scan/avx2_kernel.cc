// The AVX2 kernel of the line matcher's passes (line_matcher_passes.h): the
// search 32 characters at a time, with the BMI1, BMI2 and POPCNT that come
// with AVX2. Built for x86-64 unless the build leaves it out; each function
// here is compiled for those instructions by its target attribute, the rest
// of the program for baseline x86-64, and fastestKernel takes this kernel
// only where haveAvx2 says that the processor runs it.
#include "scan/line_matcher_passes.h"

#if LOGTALLY_HAVE_AVX2_KERNEL
#include <immintrin.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace scan::detail {
namespace {

#define LOGTALLY_AVX2_TARGET gnu::target("avx2,bmi,bmi2,popcnt")

// The operations on the searches' masks, as PortableBits has them; the
// lowest mark of none is the width.
struct Avx2Bits {
  static constexpr bool kCountsInOneStep = true;
  [[LOGTALLY_AVX2_TARGET]] static int lowestMark(std::uint32_t marks) {
    return static_cast<int>(_tzcnt_u32(marks));
  }
  [[LOGTALLY_AVX2_TARGET]] static int lowestMark(std::uint64_t marks) {
    return static_cast<int>(_tzcnt_u64(marks));
  }
  [[LOGTALLY_AVX2_TARGET]] static std::uint32_t withoutLowest(std::uint32_t marks) {
    return _blsr_u32(marks);
  }
  [[LOGTALLY_AVX2_TARGET]] static std::uint64_t withoutLowest(std::uint64_t marks) {
    return _blsr_u64(marks);
  }
  [[LOGTALLY_AVX2_TARGET]] static int markCount(std::uint32_t marks) {
    return static_cast<int>(_mm_popcnt_u32(marks));
  }
  [[LOGTALLY_AVX2_TARGET]] static int markCount(std::uint64_t marks) {
    return static_cast<int>(_mm_popcnt_u64(marks));
  }
  [[LOGTALLY_AVX2_TARGET]] static int markCount(const std::uint64_t* words, int count) {
    int total = 0;
    for (int i = 0; i < count; ++i) total += markCount(words[i]);
    return total;
  }
  [[LOGTALLY_AVX2_TARGET]] static std::uint32_t marksBelow(std::uint32_t marks, unsigned place) {
    return _bzhi_u32(marks, place);
  }
  [[LOGTALLY_AVX2_TARGET]] static std::uint64_t marksBelow(std::uint64_t marks, unsigned place) {
    return _bzhi_u64(marks, place);
  }
};

[[LOGTALLY_AVX2_TARGET, gnu::always_inline]] inline __m256i groupsAt(const unsigned char* at,
                                                                     const __m256i& low,
                                                                     const __m256i& high) {
  const __m256i lowBits = _mm256_set1_epi8(0x0F);
  __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  // The shuffle looks at the low four bits and gives 0 for a character of
  // 128 or more, which no text has: the character itself is the index.
  __m256i byLow = _mm256_shuffle_epi8(low, chars);
  __m256i byHigh =
      _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(chars, 4), lowBits));
  return _mm256_and_si256(byLow, byHigh);
}

// The positions of the 32 at which some fingerprint may start: all three of
// its characters fall in one of its group's nibble classes.
[[LOGTALLY_AVX2_TARGET, gnu::always_inline]] inline std::uint32_t fingerprintMarks(
    const unsigned char* at, const __m256i (&low)[3], const __m256i (&high)[3]) {
  __m256i groups = _mm256_and_si256(
      _mm256_and_si256(groupsAt(at, low[0], high[0]), groupsAt(at + 1, low[1], high[1])),
      groupsAt(at + 2, low[2], high[2]));
  return ~static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(groups, _mm256_setzero_si256())));
}

// The nibble tables of the three fingerprint places, in both lanes.
[[LOGTALLY_AVX2_TARGET, gnu::always_inline]] inline void loadFilter(__m256i (&low)[3],
                                                                    __m256i (&high)[3]) {
  for (int place = 0; place < 3; ++place) {
    low[place] = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFilter.low[place].data())));
    high[place] = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFilter.high[place].data())));
  }
}

[[LOGTALLY_AVX2_TARGET, gnu::always_inline]] inline std::uint64_t movemask(__m256i bytes) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

// The marks of 32 positions, in the low half of each mask.
[[LOGTALLY_AVX2_TARGET, gnu::always_inline]] inline BlockMarks markHalf(const unsigned char* at,
                                                                        const __m256i (&low)[3],
                                                                        const __m256i (&high)[3]) {
  __m256i groups = _mm256_and_si256(
      _mm256_and_si256(groupsAt(at, low[0], high[0]), groupsAt(at + 1, low[1], high[1])),
      groupsAt(at + 2, low[2], high[2]));
  __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  static_assert(kHourMarkGroup == 7, "the hour mark's group is the byte's top bit");
  const __m256i otherGroups = _mm256_set1_epi8(0x7F);
  BlockMarks marks;
  marks.hours = movemask(groups);
  // Adding 127 with saturation sets the top bit exactly where another group survived.
  marks.candidates = movemask(_mm256_adds_epu8(_mm256_and_si256(groups, otherGroups), otherGroups));
  marks.crs = movemask(_mm256_cmpeq_epi8(chars, _mm256_set1_epi8('\r')));
  marks.lfs = movemask(_mm256_cmpeq_epi8(chars, _mm256_set1_epi8('\n')));
  marks.stops = movemask(_mm256_or_si256(_mm256_cmpeq_epi8(chars, _mm256_setzero_si256()),
                                         _mm256_cmpeq_epi8(chars, _mm256_set1_epi8(26))));
  return marks;
}

[[LOGTALLY_AVX2_TARGET, gnu::always_inline]] inline __m256i placeIs(const unsigned char* at,
                                                                    char c) {
  return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
                           _mm256_set1_epi8(c));
}

// The 32-byte search.
struct Avx2Kernel : Avx2Bits {
  static constexpr const FingerprintHash& hash = kHash;
  // The candidates of 64 positions written whether or not they exist.
  static constexpr int kCandidatesAhead = 4;
  // Whether to sift the candidates before checking them: not where nearly
  // all of them are fingerprints.
  static constexpr bool kSiftsCandidates = false;
  // Whether to list a stretch's candidates after all its vector steps, in a
  // loop of their own: not where the listing fits in beside them.
  static constexpr bool kCandidatesAfter = false;
  __m256i low[3];
  __m256i high[3];

  [[LOGTALLY_AVX2_TARGET]] Avx2Kernel() { loadFilter(low, high); }

  [[LOGTALLY_AVX2_TARGET]] BatchMarks markBatch(const unsigned char* at) const {
    auto zeros = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), _mm256_setzero_si256())));
    return {fingerprintMarks(at, low, high), zeros};
  }

  [[LOGTALLY_AVX2_TARGET]] BlockMarks markBlock(const unsigned char* at) const {
    BlockMarks first = markHalf(at, low, high);
    BlockMarks second = markHalf(at + 32, low, high);
    return {first.candidates | second.candidates << 32, first.hours | second.hours << 32,
            first.crs | second.crs << 32, first.lfs | second.lfs << 32,
            first.stops | second.stops << 32};
  }

  [[LOGTALLY_AVX2_TARGET]] std::uint64_t stopPlaces(const unsigned char* at) const {
    return markBlock(at).stops;
  }

  // The places of the 32 characters at `at` equal to those of the text
  // window in hash slot `slot`.
  [[LOGTALLY_AVX2_TARGET]] std::uint32_t windowMatch(const unsigned char* at,
                                                     std::uint32_t slot) const {
    __m256i window = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    __m256i text = _mm256_load_si256(reinterpret_cast<const __m256i*>(&kTextWindows[slot]));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(window, text)));
  }

  // Where the first "with" of a line that has one begins, 32 places a step.
  [[LOGTALLY_AVX2_TARGET]] int firstWith(const unsigned char* line, int length) const {
    for (int at = 0; at < length; at += 32) {
      const unsigned char* from = line + at;
      auto starts = static_cast<std::uint32_t>(_mm256_movemask_epi8(
          _mm256_and_si256(_mm256_and_si256(placeIs(from, 'w'), placeIs(from + 1, 'i')),
                           _mm256_and_si256(placeIs(from + 2, 't'), placeIs(from + 3, 'h')))));
      if (starts != 0) return at + static_cast<int>(_tzcnt_u32(starts));
    }
    return -1;
  }

  // 32 counts of 16 bits; count(lane) adds 1 to one of them.
  struct Lanes {
    __m256i low;
    __m256i high;
    [[LOGTALLY_AVX2_TARGET]] Lanes() : low(_mm256_setzero_si256()), high(_mm256_setzero_si256()) {}
    [[LOGTALLY_AVX2_TARGET]] void count(unsigned lane) {
      const __m256i lanesLow =
          _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
      const __m256i lanesHigh =
          _mm256_setr_epi16(16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
      // Equal lanes are all ones, so subtracting counts one.
      __m256i chosen = _mm256_set1_epi16(static_cast<short>(lane));
      low = _mm256_sub_epi16(low, _mm256_cmpeq_epi16(chosen, lanesLow));
      high = _mm256_sub_epi16(high, _mm256_cmpeq_epi16(chosen, lanesHigh));
    }
    [[LOGTALLY_AVX2_TARGET]] void store(std::array<std::uint16_t, 32>& counts) const {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(counts.data()), low);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(counts.data() + 16), high);
    }
  };
};

}  // namespace

bool haveAvx2() {
  static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                                __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  return supported;
}

[[LOGTALLY_AVX2_TARGET, gnu::flatten]] void searchBatchAvx2(MatcherState& state, int positions) {
  searchBatch<Avx2Kernel>(state, positions);
}

[[LOGTALLY_AVX2_TARGET, gnu::flatten]] std::size_t matchStretchAvx2(LineMatcher& matcher,
                                                                    std::string_view text) {
  return matchStretch<Avx2Kernel>(matcher, text);
}

}  // namespace scan::detail

#endif
