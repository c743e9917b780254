// The 16-byte kernel of the line matcher's passes (line_matcher_passes.h),
// for the files that compile it, each with its own instructions:
// portable_kernel.cc for every processor (SSE2 on x86-64, NEON on ARM64),
// neon_kernel.cc with NEON for 32-bit ARM processors that have it. Its
// fingerprints' tests by the bits that a group's characters share, or by
// the least of them, are kPlaceTests (fingerprints.h).
//
// It stands in an unnamed namespace on purpose: each of those files has a
// copy of its own, and the linker cannot take one file's copy, with that
// file's instructions, for the other's.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "scan/byte_vectors.h"
#include "scan/line_matcher_passes.h"

namespace scan::detail {
namespace {

// The 16-byte search: SSE2 on x86-64, NEON on ARM (on 32-bit ARM only in
// neon_kernel.cc), plain code elsewhere.
struct PortableKernel : PortableBits {
  static constexpr const FingerprintHash& hash = kPortableHash;
  // More than with AVX2: this search lets through more candidates, over
  // half of them no fingerprint.
  static constexpr int kCandidatesAhead = 8;
  static constexpr bool kSiftsCandidates = true;
  // The vector steps keep the processor busy: the candidates are listed
  // faster in a loop of their own, and only the line ends beside them.
  static constexpr bool kCandidatesAfter = true;

  // All ones where the place's test of the group passes the character; an
  // untested place leaves the lanes as they are.
  template <int group, int place>
  static Bytes32 placePasses(Bytes32 lanes, Bytes32 chars) {
    constexpr PlaceTest test = kPlaceTests[group][place];
    if constexpr (test.floor != 0) {
      return lanes & lanesAbove(chars, splat(test.floor - 1));
    } else if constexpr (test.mask == 0) {
      return lanes;
    } else if constexpr (test.mask == 0xFF) {
      return lanes & equalLanes(chars, splat(test.value));
    } else {
      return lanes & equalLanes(chars & splat(test.mask), splat(test.value));
    }
  }

  // The characters of 32 positions, and the two after each: the three
  // places of the fingerprints that may start there.
  struct Places {
    Bytes32 first;
    Bytes32 second;
    Bytes32 third;
  };

  static Places placesAt(const unsigned char* from) {
    return {loadBytes32(from), loadBytes32(from + 1), loadBytes32(from + 2)};
  }

  template <int group>
  static Bytes32 groupPasses(const Places& places) {
    Bytes32 lanes = placePasses<group, 0>(Bytes32{splat(0xFF), splat(0xFF)}, places.first);
    return placePasses<group, 2>(placePasses<group, 1>(lanes, places.second), places.third);
  }

  template <int... groups>
  static Bytes32 someGroupPasses(std::integer_sequence<int, groups...>, const Places& places) {
    return (groupPasses<groups>(places) | ...);
  }

  static_assert(kPortableHourMarkGroup == kPortableGroups - 1, "the hour mark's group comes last");

  // Where a text other than "] -" may start.
  static Bytes32 textMarks(const Places& places) {
    return someGroupPasses(std::make_integer_sequence<int, kPortableGroups - 1>{}, places);
  }

  static Bytes32 hourMarks(const Places& places) {
    return groupPasses<kPortableHourMarkGroup>(places);
  }

  BatchMarks markBatch(const unsigned char* at) const {
    Places places = placesAt(at);
    return {laneBits(textMarks(places) | hourMarks(places)),
            laneBits(equalLanes(places.first, splat(0)))};
  }

  // Each half's marks are gathered as soon as they are made: kept for the
  // end, they take registers that the other half's steps need (a fifth
  // slower).
  BlockMarks markBlock(const unsigned char* at) const {
    BlockMarks marks{};
    Bytes16 stops = splat(0);
#pragma GCC unroll 2
    for (int half = 0; half < 2; ++half) {
      Places places = placesAt(at + 32 * half);
      int shift = 32 * half;
      marks.candidates |= std::uint64_t{laneBits(textMarks(places))} << shift;
      marks.hours |= std::uint64_t{laneBits(hourMarks(places))} << shift;
      marks.crs |= std::uint64_t{laneBits(equalLanes(places.first, splat('\r')))} << shift;
      marks.lfs |= std::uint64_t{laneBits(equalLanes(places.first, splat('\n')))} << shift;
      stops |= stopLanes(places.first.low) | stopLanes(places.first.high);
    }
    // The stops are rare: whether there are any is enough here.
    marks.stops = laneBits(stops, stops);
    return marks;
  }

  static Bytes16 stopLanes(Bytes16 chars) {
    return equalLanes(chars, splat(0)) | equalLanes(chars, splat(26));
  }

  std::uint64_t stopPlaces(const unsigned char* at) const {
    return laneBits(stopLanes(loadBytes(at)), stopLanes(loadBytes(at + 16)),
                    stopLanes(loadBytes(at + 32)), stopLanes(loadBytes(at + 48)));
  }

  std::uint32_t windowMatch(const unsigned char* at, std::uint32_t slot) const {
    const unsigned char* text = kPortableTextWindows[slot].bytes.data();
    return laneBits(equalLanes(loadBytes(at), loadBytes(text)),
                    equalLanes(loadBytes(at + 16), loadBytes(text + 16)));
  }

  int firstWith(const unsigned char* line, int length) const {
    auto startsAt = [](const unsigned char* from) {
      return equalLanes(loadBytes(from), splat('w')) & equalLanes(loadBytes(from + 1), splat('i')) &
             equalLanes(loadBytes(from + 2), splat('t')) &
             equalLanes(loadBytes(from + 3), splat('h'));
    };
    for (int at = 0; at < length; at += 32) {
      std::uint32_t starts = laneBits(startsAt(line + at), startsAt(line + at + 16));
      if (starts != 0) return at + lowestMark(starts);
    }
    return -1;
  }

  struct Lanes {
    std::array<Words16, 4> counts{};
    void count(unsigned lane) {
      const Words16 firstLanes = {0, 1, 2, 3, 4, 5, 6, 7};
      Words16 chosen = Words16{} + static_cast<std::uint16_t>(lane);
#pragma GCC unroll 4
      for (int quarter = 0; quarter < 4; ++quarter) {
        Words16 lanes = firstLanes + static_cast<std::uint16_t>(8 * quarter);
        counts[quarter] -= reinterpret_cast<Words16>(chosen == lanes);
      }
    }
    void store(std::array<std::uint16_t, 32>& to) const {
      std::memcpy(to.data(), counts.data(), sizeof counts);
    }
  };
};

}  // namespace
}  // namespace scan::detail
