// The number text form checked over float bit patterns: each finite 32-bit
// float is written with numberText, read back by the number-reading rule,
// rounded to a 32-bit float as readNumber stores it, and written again; the
// two texts must be the same (the value may change once, to the float
// nearest its seven digits, and must then stay). Long-running: every pattern
// takes minutes on many cores, so ctest runs a fixed sample (every 97th).
//
//   number_form_check [--step N] [--offset K] [--threads T]
//
// checks the patterns K, K + N, K + 2N, ... below 2^32 and prints the count,
// the failures (the first few in full) and the run time. Exit status 1 on any
// failure.
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "textio/number_reading.h"
#include "textio/number_text.h"

namespace {

constexpr std::uint64_t kPatterns = std::uint64_t{1} << 32;
constexpr std::uint64_t kBatch = std::uint64_t{1} << 16;  // sample indices claimed at a time
constexpr int kShownFailures = 10;

struct Options {
  std::uint64_t step = 1;
  std::uint64_t offset = 0;
  unsigned threads = 0;
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    if (i + 1 >= argc) return false;
    std::uint64_t value = std::strtoull(argv[++i], nullptr, 10);
    if (name == "--step" && value > 0) {
      options.step = value;
    } else if (name == "--offset" && value < kPatterns) {
      options.offset = value;
    } else if (name == "--threads" && value > 0) {
      options.threads = static_cast<unsigned>(value);
    } else {
      return false;
    }
  }
  return true;
}

struct Totals {
  std::atomic<std::uint64_t> finite{0};
  std::atomic<std::uint64_t> failures{0};
  std::mutex shownLock;
  int shown = 0;
};

// Empty when the pattern is fine, else what went wrong.
std::string checkPattern(std::uint32_t bits) {
  float value = std::bit_cast<float>(bits);
  std::string text = textio::numberText(value);
  textio::NumberReading reading = textio::readNumberRule(text);
  if (reading.error) return "\"" + text + "\" does not read back";
  float back = static_cast<float>(reading.value);
  if (std::isinf(back)) return "\"" + text + "\" reads back beyond the 32-bit range";
  std::string again = textio::numberText(back);
  if (again != text) return "\"" + text + "\" reads back as a value written \"" + again + "\"";
  return {};
}

void work(const Options& options, std::uint64_t samples, std::atomic<std::uint64_t>& next,
          Totals& totals) {
  std::uint64_t finite = 0;
  std::uint64_t failures = 0;
  for (;;) {
    std::uint64_t first = next.fetch_add(kBatch);
    if (first >= samples) break;
    std::uint64_t last = std::min(samples, first + kBatch);
    for (std::uint64_t i = first; i < last; ++i) {
      auto bits = static_cast<std::uint32_t>(options.offset + i * options.step);
      if ((bits & 0x7F800000u) == 0x7F800000u) continue;  // infinities and NaNs
      ++finite;
      std::string problem = checkPattern(bits);
      if (problem.empty()) continue;
      ++failures;
      std::lock_guard<std::mutex> lock(totals.shownLock);
      if (totals.shown++ < kShownFailures) {
        std::printf("FAIL 0x%08X (%.9g): %s\n", bits, static_cast<double>(std::bit_cast<float>(bits)),
                    problem.c_str());
      }
    }
  }
  totals.finite += finite;
  totals.failures += failures;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s [--step N] [--offset K] [--threads T]\n", argv[0]);
    return 2;
  }
  unsigned threads = options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  std::uint64_t samples = (kPatterns - options.offset + options.step - 1) / options.step;

  auto start = std::chrono::steady_clock::now();
  Totals totals;
  std::atomic<std::uint64_t> next{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back([&] { work(options, samples, next, totals); });
  for (std::thread& thread : pool) thread.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("number form: %llu finite patterns (every %llu from %llu), %llu unstable, %.1f s on %u threads\n",
              static_cast<unsigned long long>(totals.finite.load()),
              static_cast<unsigned long long>(options.step),
              static_cast<unsigned long long>(options.offset),
              static_cast<unsigned long long>(totals.failures.load()), seconds, threads);
  return totals.failures == 0 ? 0 : 1;
}
