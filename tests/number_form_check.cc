// The number text form checked over float bit patterns: each finite 32-bit
// float is written with numberText, read back by the number-reading rule,
// rounded to a 32-bit float as readNumber stores it, and written again; the
// two texts must be the same (the value may change once, to the float
// nearest its seven digits, and must then stay).
//
// One kind of text is known to take a second rewrite: a power of ten whose
// nearest float lies below it by more than the seven-digit step below it
// (where floats are coarser than 1E-7 relative, just above a power of two:
// "1E+28", and "1E-38" among the subnormals). Read back, it becomes
// "9.999999E+27", which then stays. That follows from the seven-digit form
// itself, not from a fault of the writer or the reader; counts never come
// near those values. Such texts are listed as settling late; any other
// instability, or one that does not settle on the second rewrite, fails.
//
// Every pattern takes minutes on many cores, so ctest runs a fixed sample
// (every 97th) and the neighbourhood of "1E+28".
//
//   number_form_check [--step N] [--offset K] [--count C] [--threads T]
//
// checks the patterns K, K + N, K + 2N, ... below 2^32 (C of them at most)
// and prints the counts, the first few cases of each kind and the run time.
// Exit status 1 on any failure.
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
  std::uint64_t count = kPatterns;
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
    } else if (name == "--count" && value > 0) {
      options.count = value;
    } else if (name == "--threads" && value > 0) {
      options.threads = static_cast<unsigned>(value);
    } else {
      return false;
    }
  }
  return true;
}

enum class Verdict { Stable, SettlesLate, Unstable };

struct Totals {
  std::atomic<std::uint64_t> finite{0};
  std::atomic<std::uint64_t> late{0};
  std::atomic<std::uint64_t> failures{0};
  std::mutex shownLock;
  int shownLate = 0;
  int shownFailures = 0;
};

// The text of the value that text reads back as, or why there is none.
bool rewrite(const std::string& text, std::string& again) {
  textio::NumberReading reading = textio::readNumberRule(text);
  if (reading.error) return false;
  float back = static_cast<float>(reading.value);
  if (std::isinf(back)) return false;
  again = textio::numberText(back);
  return true;
}

bool isPowerOfTen(const std::string& text) {
  return text.size() == 7 && text.compare(1, 2, "1E") == 0;
}

Verdict checkPattern(std::uint32_t bits, std::string& story) {
  std::string text = textio::numberText(std::bit_cast<float>(bits));
  std::string second;
  if (!rewrite(text, second)) {
    story = "\"" + text + "\" does not read back";
    return Verdict::Unstable;
  }
  if (second == text) return Verdict::Stable;
  std::string third;
  bool settles = rewrite(second, third) && third == second;
  story = "\"" + text + "\" then \"" + second + "\"" +
          (settles ? ", which stays" : " then \"" + third + "\"");
  return settles && isPowerOfTen(text) ? Verdict::SettlesLate : Verdict::Unstable;
}

void work(const Options& options, std::uint64_t samples, std::atomic<std::uint64_t>& next,
          Totals& totals) {
  std::uint64_t finite = 0;
  std::uint64_t late = 0;
  std::uint64_t failures = 0;
  for (;;) {
    std::uint64_t first = next.fetch_add(kBatch);
    if (first >= samples) break;
    std::uint64_t last = std::min(samples, first + kBatch);
    for (std::uint64_t i = first; i < last; ++i) {
      auto bits = static_cast<std::uint32_t>(options.offset + i * options.step);
      if ((bits & 0x7F800000u) == 0x7F800000u) continue;  // infinities and NaNs
      ++finite;
      std::string story;
      Verdict verdict = checkPattern(bits, story);
      if (verdict == Verdict::Stable) continue;
      (verdict == Verdict::SettlesLate ? late : failures) += 1;
      std::lock_guard<std::mutex> lock(totals.shownLock);
      int& shown = verdict == Verdict::SettlesLate ? totals.shownLate : totals.shownFailures;
      if (shown++ < kShownFailures) {
        std::printf("%s 0x%08X (%.9g): %s\n", verdict == Verdict::SettlesLate ? "late" : "FAIL",
                    bits, static_cast<double>(std::bit_cast<float>(bits)), story.c_str());
      }
    }
  }
  totals.finite += finite;
  totals.late += late;
  totals.failures += failures;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s [--step N] [--offset K] [--threads T]\n", argv[0]);
    return 2;
  }
  unsigned threads =
      options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  std::uint64_t samples =
      std::min(options.count, (kPatterns - options.offset + options.step - 1) / options.step);

  auto start = std::chrono::steady_clock::now();
  Totals totals;
  std::atomic<std::uint64_t> next{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&] { work(options, samples, next, totals); });
  for (std::thread& thread : pool) thread.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf(
      "number form: %llu finite patterns (every %llu from %llu), %llu settle late, %llu unstable, "
      "%.1f s on %u threads\n",
      static_cast<unsigned long long>(totals.finite.load()),
      static_cast<unsigned long long>(options.step),
      static_cast<unsigned long long>(options.offset),
      static_cast<unsigned long long>(totals.late.load()),
      static_cast<unsigned long long>(totals.failures.load()), seconds, threads);
  return totals.failures == 0 ? 0 : 1;
}
