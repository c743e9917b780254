// Sixteen characters at a time on every processor: GCC and Clang vector
// extensions, which the compilers turn into SSE2 on x86-64 and NEON on ARM
// (and into plain loops where there is neither). Comparisons give lanes of
// all ones or all zeros; only gathering those lanes into a bit mask has no
// portable form, and is written out for each instruction set.
//
// 32-bit ARM's baseline has no NEON: only neon_kernel.cc is compiled with
// it there, and its copies of these functions stand in a namespace of their
// own, so that the linker cannot take them for the rest of the program.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

#if defined(__ARM_NEON) && !defined(__aarch64__)
#define LOGTALLY_BYTE_VECTORS_NAMESPACE neon_vectors
#else
#define LOGTALLY_BYTE_VECTORS_NAMESPACE vectors
#endif

namespace scan {
inline namespace LOGTALLY_BYTE_VECTORS_NAMESPACE {

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Words16 = std::uint16_t __attribute__((vector_size(16)));  // eight 16-bit lanes
using Words64 = std::uint64_t __attribute__((vector_size(16)));  // two 64-bit lanes

inline Bytes16 loadBytes(const unsigned char* at) {
  Bytes16 bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

inline Bytes16 splat(std::uint8_t value) { return Bytes16{} + value; }

// All ones in the lanes where a and b are equal.
inline Bytes16 equalLanes(Bytes16 a, Bytes16 b) { return reinterpret_cast<Bytes16>(a == b); }

// All ones in the lanes of characters above `below` and below 128: one
// comparison as signed bytes.
inline Bytes16 lanesAbove(Bytes16 chars, Bytes16 below) {
  using Signed = std::int8_t __attribute__((vector_size(16)));
  return reinterpret_cast<Bytes16>(reinterpret_cast<Signed>(chars) >
                                   reinterpret_cast<Signed>(below));
}

// Thirty-two characters as two vectors that take every step together: with
// SSE2's sixteen registers, a search 16 positions at a time loaded most of its
// characters again for each of its tests, and its two halves' steps are
// independent, so that the processor runs them side by side.
struct Bytes32 {
  Bytes16 low;
  Bytes16 high;
};

inline Bytes32 loadBytes32(const unsigned char* at) { return {loadBytes(at), loadBytes(at + 16)}; }

inline Bytes32 operator&(Bytes32 a, Bytes32 b) { return {a.low & b.low, a.high & b.high}; }
inline Bytes32 operator|(Bytes32 a, Bytes32 b) { return {a.low | b.low, a.high | b.high}; }

inline Bytes32 operator&(Bytes32 a, Bytes16 b) { return {a.low & b, a.high & b}; }

inline Bytes32 lanesAbove(Bytes32 chars, Bytes16 below) {
  return {lanesAbove(chars.low, below), lanesAbove(chars.high, below)};
}

inline Bytes32 equalLanes(Bytes32 a, Bytes16 b) {
  return {equalLanes(a.low, b), equalLanes(a.high, b)};
}

// One bit per lane of lanes that are all ones or all zeros, the first lane
// lowest: 32 lanes of two vectors, 64 of four.
inline std::uint32_t laneBits(Bytes16 first, Bytes16 second) {
#if defined(__SSE2__)
  auto low = static_cast<std::uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(first)));
  auto high = static_cast<std::uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(second)));
  return low | high << 16;
#elif defined(__ARM_NEON) && defined(__aarch64__)
  // Each lane keeps its own bit of a byte; three pairwise sums put the bits
  // of every eight lanes into one byte.
  const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  uint8x16_t sums = vpaddq_u8(vandq_u8(first, weights), vandq_u8(second, weights));
  sums = vpaddq_u8(sums, sums);
  sums = vpaddq_u8(sums, sums);
  return vgetq_lane_u32(vreinterpretq_u32_u8(sums), 0);
#elif defined(__ARM_NEON)
  // 32-bit NEON adds pairs only within 8-byte halves: the same three sums,
  // over the halves.
  const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  uint8x16_t low = vandq_u8(first, weights);
  uint8x16_t high = vandq_u8(second, weights);
  uint8x8_t sums = vpadd_u8(vpadd_u8(vget_low_u8(low), vget_high_u8(low)),
                            vpadd_u8(vget_low_u8(high), vget_high_u8(high)));
  sums = vpadd_u8(sums, sums);
  return vget_lane_u32(vreinterpret_u32_u8(sums), 0);
#else
  std::uint32_t bits = 0;
  for (int i = 0; i < 16; ++i) {
    bits |= std::uint32_t{first[i] & 1u} << i | std::uint32_t{second[i] & 1u} << (16 + i);
  }
  return bits;
#endif
}

inline std::uint64_t laneBits(Bytes16 first, Bytes16 second, Bytes16 third, Bytes16 fourth) {
#if defined(__ARM_NEON) && defined(__aarch64__)
  const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  uint8x16_t low = vpaddq_u8(vandq_u8(first, weights), vandq_u8(second, weights));
  uint8x16_t high = vpaddq_u8(vandq_u8(third, weights), vandq_u8(fourth, weights));
  uint8x16_t sums = vpaddq_u8(low, high);
  sums = vpaddq_u8(sums, sums);
  return vgetq_lane_u64(vreinterpretq_u64_u8(sums), 0);
#else
  return laneBits(first, second) | std::uint64_t{laneBits(third, fourth)} << 32;
#endif
}

inline std::uint32_t laneBits(Bytes32 lanes) { return laneBits(lanes.low, lanes.high); }

// The bits set in words [0, count), two words a step: for a processor
// without a population count instruction, where the vector steps are
// cheaper than counting word by word.
inline int countBits(const std::uint64_t* words, int count) {
  int total = 0;
  int i = 0;
  // Each byte of a pair's count holds at most 8 per step: 31 steps fit.
  while (i + 1 < count) {
    Words64 bytes{};
    for (int steps = 0; steps < 31 && i + 1 < count; ++steps, i += 2) {
      Words64 pair;
      std::memcpy(&pair, words + i, sizeof pair);
      pair -= (pair >> 1) & 0x5555555555555555u;
      pair = (pair & 0x3333333333333333u) + ((pair >> 2) & 0x3333333333333333u);
      bytes += (pair + (pair >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    }
    // Bytes of at most 248, added into 16-bit lanes: at most 992 in each of
    // four, and their sum fits the top lane.
    Words64 wide = (bytes & 0x00FF00FF00FF00FFu) + ((bytes >> 8) & 0x00FF00FF00FF00FFu);
    std::uint64_t both = wide[0] + wide[1];
    total += static_cast<int>((both * 0x0001000100010001u) >> 48);
  }
  if (i < count) {
    std::uint64_t last = words[i];
    last -= (last >> 1) & 0x5555555555555555u;
    last = (last & 0x3333333333333333u) + ((last >> 2) & 0x3333333333333333u);
    last = (last + (last >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    total += static_cast<int>((last * 0x0101010101010101u) >> 56);
  }
  return total;
}

}  // namespace LOGTALLY_BYTE_VECTORS_NAMESPACE
}  // namespace scan
