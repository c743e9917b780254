// Microbenchmarks of the activity-log scan, per megabyte of generated log:
// the parts (reading lines, matching them, the reference countLine, the
// progress update) and the whole scanActivityLog on a file. bench/run times
// whole logtally runs against grep and wc; these show where the time goes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/line_matcher.h"
#include "analyzer/piece_scan.h"
#include "analyzer/progress_display.h"
#include "analyzer/reader_lines.h"
#include "analyzer/scanner.h"
#include "platform/screen.h"
#include "platform/system_calls.h"
#include "textio/text_reader.h"
#include "tools/loggen/log_generator.h"

namespace {

constexpr std::uint64_t kLogBytes = 64 << 20;

const std::string& normalLog() {
  static const std::string log = loggen::generateLog({kLogBytes, 1, false});
  return log;
}

const std::string& singleLineLog() {
  static const std::string log = loggen::generateLog({kLogBytes, 1, true});
  return log;
}

// The lines as readLine gives them (the generated log holds no character 0
// or 26 and no LF inside a line).
const std::vector<std::string_view>& normalLines() {
  static const std::vector<std::string_view> lines = [] {
    std::vector<std::string_view> all;
    std::string_view rest = normalLog();
    while (!rest.empty()) {
      std::size_t end = rest.find('\r');
      if (end == std::string_view::npos) end = rest.size();
      all.push_back(rest.substr(0, end));
      rest.remove_prefix(std::min(rest.size(), end + 2));
    }
    return all;
  }();
  return lines;
}

// A log as a file, as the scan reads it; removed when the benchmarks end.
class LogFile {
 public:
  explicit LogFile(const std::string& log) {
    char directory[] = "/tmp/scan-bench-XXXXXX";
    if (::mkdtemp(directory) == nullptr) std::abort();
    directory_ = directory;
    path_ = directory_ + "/ACTIVITY.LOG";
    std::ofstream(path_, std::ios::binary) << log;
  }
  ~LogFile() { std::filesystem::remove_all(directory_); }
  const std::string& path() const { return path_; }

 private:
  std::string directory_;
  std::string path_;
};

const LogFile& normalLogFile() {
  static const LogFile file(normalLog());
  return file;
}

const LogFile& singleLineLogFile() {
  static const LogFile file(singleLineLog());
  return file;
}

// Throughput in bytes per second and the time per megabyte of log.
void reportPerMegabyte(benchmark::State& state, std::uint64_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["s_per_MB"] = benchmark::Counter(
      static_cast<double>(bytes) / 1e6,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void readLines(benchmark::State& state, const LogFile& file, std::uint64_t bytes) {
  for (auto _ : state) {
    textio::TextReader reader = textio::openForReading(platform::hostSystemCalls(), file.path());
    std::uint64_t characters = 0;
    while (!reader.atEnd()) {
      textio::LinePiece piece;
      do {
        piece = reader.readLinePiece();
        characters += piece.text.size();
      } while (!piece.endsLine);
    }
    benchmark::DoNotOptimize(characters);
  }
  reportPerMegabyte(state, bytes);
}

void BM_ReadLinePieces(benchmark::State& state) {
  readLines(state, normalLogFile(), normalLog().size());
}
void BM_ReadLinePiecesSingleLine(benchmark::State& state) {
  readLines(state, singleLineLogFile(), singleLineLog().size());
}

// The matchers below run with the kernel named after the benchmark's slash:
// the fastest this processor has, or the 16-byte one that every processor has.
void BM_MatchLines(benchmark::State& state, analyzer::SearchKernel kernel) {
  const auto& lines = normalLines();
  auto matcher = std::make_unique<analyzer::LineMatcher>();
  for (auto _ : state) {
    analyzer::StatTable table;
    analyzer::startMatching(*matcher, table);
    matcher->kernel = kernel;
    for (std::string_view line : lines) analyzer::matchLine(*matcher, line);
    analyzer::finishMatching(*matcher);
    benchmark::DoNotOptimize(table);
  }
  reportPerMegabyte(state, normalLog().size());
}

// The usual way of the scan without its progress display: the lines that
// lie whole in the reader's buffer matched there, a stretch at a time, and
// the few others (one at each end of a block) in pieces.
void BM_MatchBufferedLines(benchmark::State& state, analyzer::SearchKernel kernel) {
  auto matcher = std::make_unique<analyzer::LineMatcher>();
  for (auto _ : state) {
    textio::TextReader reader =
        textio::openForReading(platform::hostSystemCalls(), normalLogFile().path());
    analyzer::StatTable table;
    analyzer::startMatching(*matcher, table);
    matcher->kernel = kernel;
    analyzer::matchReaderLines(
        *matcher, reader, [] {}, [] {});
    analyzer::finishMatching(*matcher);
    benchmark::DoNotOptimize(table);
  }
  reportPerMegabyte(state, normalLog().size());
}

// The single-line log in the reader's pieces.
void BM_MatchSingleLine(benchmark::State& state) {
  std::string_view log = singleLineLog();
  auto matcher = std::make_unique<analyzer::LineMatcher>();
  for (auto _ : state) {
    analyzer::StatTable table;
    analyzer::startMatching(*matcher, table);
    analyzer::startLine(*matcher);
    for (std::size_t at = 0; at < log.size(); at += 64 * 1024) {
      analyzer::matchLinePiece(*matcher, log.substr(at, 64 * 1024));
    }
    analyzer::endLine(*matcher);
    analyzer::finishMatching(*matcher);
    benchmark::DoNotOptimize(table);
  }
  reportPerMegabyte(state, log.size());
}

// The reference rules, one line at a time: what the matcher replaces.
void BM_CountLine(benchmark::State& state) {
  const auto& lines = normalLines();
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    analyzer::StatTable table;
    bytes = 0;
    // A sixteenth of the log: the reference is slow.
    for (std::size_t i = 0; i < lines.size() / 16; ++i) {
      analyzer::countLine(lines[i], table);
      bytes += lines[i].size() + 2;
    }
    benchmark::DoNotOptimize(table);
  }
  reportPerMegabyte(state, bytes);
}

// What the scan pays per line for the completion bar.
void BM_UpdateProgressPerLine(benchmark::State& state) {
  const auto& lines = normalLines();
  platform::ScreenModel screen;
  for (auto _ : state) {
    analyzer::ProgressDisplay display{screen};
    std::uint64_t bytesRead = 0;
    for (std::string_view line : lines) {
      bytesRead += line.size();
      // As the scan does it: the call only where the bar may change.
      if (!analyzer::progressUnchanged(display, bytesRead, normalLog().size())) {
        analyzer::updateProgress(display, bytesRead, normalLog().size());
      }
    }
    benchmark::DoNotOptimize(bytesRead);
  }
  reportPerMegabyte(state, normalLog().size());
}

// The whole scan of a log file: reading, matching, counting and progress,
// on one thread or in pieces on several (timed by the clock then: the
// other threads' time is not the caller's).
void scanFile(benchmark::State& state, const LogFile& file, std::uint64_t bytes, int threads = 1) {
  platform::ScreenModel screen;
  analyzer::ScanSpread spread;
  spread.threads = threads;
  for (auto _ : state) {
    analyzer::ProgressDisplay display{screen};
    analyzer::StatTable table;
    analyzer::scanActivityLog(platform::hostSystemCalls(), display, file.path(), table, spread);
    benchmark::DoNotOptimize(table);
  }
  reportPerMegabyte(state, bytes);
}

void BM_ScanActivityLog(benchmark::State& state) {
  scanFile(state, normalLogFile(), normalLog().size());
}
void BM_ScanActivityLogSingleLine(benchmark::State& state) {
  scanFile(state, singleLineLogFile(), singleLineLog().size());
}
void BM_ScanActivityLogInPieces(benchmark::State& state) {
  scanFile(state, normalLogFile(), normalLog().size(), static_cast<int>(state.range(0)));
}

BENCHMARK(BM_ReadLinePieces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLinePiecesSingleLine)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MatchLines, fastest, analyzer::fastestKernel())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MatchLines, portable, analyzer::SearchKernel::Portable)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MatchBufferedLines, fastest, analyzer::fastestKernel())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MatchBufferedLines, portable, analyzer::SearchKernel::Portable)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchSingleLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateProgressPerLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanActivityLog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanActivityLogSingleLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanActivityLogInPieces)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
