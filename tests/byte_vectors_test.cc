// The bit count over runs of words, in vector steps, against counting each
// word: for every run length that a stretch's marks can have and more, with
// words dense enough to fill each byte of the running count to its limit.
#include "scan/byte_vectors.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

namespace {

int countWordByWord(const std::vector<std::uint64_t>& words, int count) {
  int total = 0;
  for (int i = 0; i < count; ++i) total += std::popcount(words[static_cast<std::size_t>(i)]);
  return total;
}

TEST(CountBits, AgreesWithCountingWordByWord) {
  std::mt19937_64 random(15);
  std::vector<std::uint64_t> sparse(200);
  std::vector<std::uint64_t> dense(200, ~std::uint64_t{0});
  for (std::uint64_t& word : sparse) word = random() & random() & random();
  dense[137] = 0x8000000000000001u;
  for (const std::vector<std::uint64_t>* words : {&sparse, &dense}) {
    for (int count = 0; count <= static_cast<int>(words->size()); ++count) {
      EXPECT_EQ(scan::countBits(words->data(), count), countWordByWord(*words, count))
          << (words == &dense ? "dense" : "sparse") << " words, " << count;
    }
  }
}

}  // namespace
