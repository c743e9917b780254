// The scan in pieces on several threads against the scan on one: generated
// logs with the characters that decide where a line ends or what it holds
// (0, 26, lone CR, LF-CR chains, "Logged:" lines, hour starts) placed on
// every side of every place where a piece may begin, with pieces a few
// dozen bytes long so that there are hundreds of them, for every kernel this
// processor runs. The same table, bulletin and statistics file, byte for
// byte, and a bar that passes only through figures the one-thread scan
// shows. Then the order of failures, and the thread count a run takes.
#include "analyzer/piece_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "analyzer/progress_display.h"
#include "analyzer/scanner.h"
#include "analyzer/stat_table.h"
#include "board/stats_file.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/processor.h"
#include "platform/screen.h"
#include "tests/support/bulletins.h"
#include "tests/support/stat_tables.h"
#include "tests/support/test_support.h"
#include "textio/text_writer.h"

namespace {

using analyzer::ScanSpread;
using analyzer::SearchKernel;
using analyzer::StatTable;
using testing_support::ScratchDirectory;

std::vector<SearchKernel> kernelsHere() {
  std::vector<SearchKernel> kernels = {SearchKernel::OnePosition, SearchKernel::Portable};
  SearchKernel fastest = analyzer::fastestKernel();
  if (fastest == SearchKernel::Avx2 || fastest == SearchKernel::Neon) kernels.push_back(fastest);
  return kernels;
}

class PercentRecorder : public platform::ScreenModel {
 public:
  void writeLine(std::string_view text, platform::LineKind kind) override {
    if (cursorRow() == 5 && cursorColumn() == 68) percents.emplace_back(text);
    ScreenModel::writeLine(text, kind);
  }
  std::vector<std::string> percents;
};

struct Outcome {
  StatTable table;
  std::string statisticsFile;
  std::string bulletin;
  std::vector<std::string> percents;
};

// The scan of ACTIVITY.LOG in the current directory from loaded, and what
// the run would write from its table.
Outcome scanWith(const StatTable& loaded, const ScanSpread& spread) {
  Outcome outcome;
  outcome.table = loaded;
  PercentRecorder screen;
  analyzer::ProgressDisplay display{screen};
  analyzer::showStartScreen(display);
  analyzer::scanActivityLog(platform::hostSystemCalls(), display, "ACTIVITY.LOG", outcome.table,
                            spread);
  outcome.percents = screen.percents;
  textio::TextWriter writer = textio::memoryWriter(outcome.statisticsFile);
  for (int slot = 1; slot <= analyzer::kSlotCount; ++slot) {
    board::writeSlotLine(writer, outcome.table.monthCount[slot],
                         outcome.table.yearToDateCount[slot]);
  }
  writer.close();
  outcome.bulletin =
      testing_support::bulletinOf(analyzer::makeBulletinCopy(outcome.table),
                                  testing_support::configTitled("Pieces BBS"), {2027, 1, 5});
  return outcome;
}

// Whether every figure of part shows in whole, in the same order.
bool inOrderWithin(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  std::size_t at = 0;
  for (const std::string& figure : part) {
    while (at < whole.size() && whole[at] != figure) ++at;
    if (at == whole.size()) return false;
    ++at;
  }
  return true;
}

// Log lines around the counted texts, with hour starts and minutes.
std::string generatedLines(std::mt19937& random, std::size_t bytes) {
  static const char* const kParts[] = {"12 ] - ",
                                       "07 ] - ",
                                       "Ann Lee Logged: 45 with 2 calls",
                                       " 2400 bps",
                                       "DROP",
                                       "MNP:YES",
                                       "QUES completed",
                                       " Mon ",
                                       "Logged: 7 with",
                                       "ANSI",
                                       "off NORMALLY.",
                                       "DOOR #3",
                                       "UPLOAD",
                                       "] -",
                                       "Logged:",
                                       "with",
                                       "9 ] - Paged sysop"};
  std::string log;
  while (log.size() < bytes) {
    int parts = static_cast<int>(random() % 4);
    for (int i = 0; i < parts; ++i) log += kParts[random() % std::size(kParts)];
    log += random() % 3 == 0 ? "\r\n" : "\r";
  }
  return log;
}

struct LogShape {
  const char* name;
  std::uint32_t seed;
  std::size_t bytes;
  std::uint64_t pieceSize;
  int threads;
  std::vector<std::string> atBoundaries;  // written over the log around every piece boundary
  std::size_t endMarkAt;                  // where a character 26 is written, or npos
};
void PrintTo(const LogShape& shape, std::ostream* os) { *os << shape.name; }

// The shape's log: generated lines, then at each piece boundary, at every
// offset from 3 before it to 3 after it in turn, one of the texts.
std::string logOf(const LogShape& shape) {
  std::mt19937 random(shape.seed);
  std::string log = generatedLines(random, shape.bytes);
  std::size_t turn = 0;
  for (std::size_t boundary = shape.pieceSize; boundary + 8 < log.size();
       boundary += shape.pieceSize, ++turn) {
    const std::string& text = shape.atBoundaries[turn % shape.atBoundaries.size()];
    std::size_t at = boundary - 3 + turn % 7;
    log.replace(at, std::min(text.size(), log.size() - at), text);
  }
  if (shape.endMarkAt < log.size()) log[shape.endMarkAt] = 26;
  return log;
}

const std::vector<std::string> kLineEndTexts = {std::string("\0", 1),
                                                "\r",
                                                "\n\r",
                                                "\r\n\r",
                                                std::string("\n\0\r", 3),
                                                std::string("\r\0\n", 3),
                                                "\r\r\n\n\r",
                                                std::string(9, '\0') + "\r",
                                                "\n\n\n\r\n\r",
                                                "Logged: 45 with\r",
                                                std::string("Log\0ged: 3\0 with\r", 17),
                                                "12 ] - DROP\r",
                                                "\r\n" + std::string(5, '\0') + "\n"};

class PieceScan : public ::testing::TestWithParam<LogShape> {};

TEST_P(PieceScan, SameBytesAsOneThreadForEveryKernel) {
  const LogShape& shape = GetParam();
  ScratchDirectory dir;
  dir.write("ACTIVITY.LOG", logOf(shape));
  StatTable loaded = testing_support::copyOf({{22, 1234.5f, 0}, {11, 3, 0}, {49, 2, 0}});
  for (SearchKernel kernel : kernelsHere()) {
    SCOPED_TRACE(static_cast<int>(kernel));
    ScanSpread one;
    one.kernel = kernel;
    ScanSpread pieces;
    pieces.threads = shape.threads;
    pieces.threshold = 0;
    pieces.pieceSize = shape.pieceSize;
    pieces.kernel = kernel;
    Outcome want = scanWith(loaded, one);
    Outcome got = scanWith(loaded, pieces);
    EXPECT_TRUE(testing_support::sameTable(got.table, want.table));
    EXPECT_EQ(got.statisticsFile, want.statisticsFile);
    EXPECT_EQ(got.bulletin, want.bulletin);
    ASSERT_FALSE(got.percents.empty());
    EXPECT_EQ(got.percents.back(), "100% ");
    EXPECT_TRUE(inOrderWithin(got.percents, want.percents));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Logs, PieceScan,
    ::testing::Values(
        LogShape{"LineEndsAtEveryBoundary", 1, 40000, 61, 3, kLineEndTexts, std::string::npos},
        LogShape{"LongerPiecesMoreThreads", 2, 200000, 997, 8, kLineEndTexts, std::string::npos},
        LogShape{"EndMarkMidway", 3, 40000, 64, 4, kLineEndTexts, 23456},
        LogShape{"EndMarkAtBoundaries",
                 4,
                 20000,
                 50,
                 3,
                 {"\x1a", "\r", std::string("\0\r", 2)},
                 std::string::npos},
        // No place to cut for long stretches: pieces grow or stay empty.
        LogShape{"CrLfAndZeroStretches",
                 5,
                 30000,
                 40,
                 4,
                 {std::string(90, '\0'), "\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r", std::string(70, '\n')},
                 std::string::npos},
        LogShape{"MinutesAtEveryBoundary",
                 6,
                 30000,
                 33,
                 5,
                 {"Logged: 45 with\r", "\rLogged: 59 with", "Logged: 1 with\n\r"},
                 std::string::npos}),
    [](const ::testing::TestParamInfo<LogShape>& info) { return std::string(info.param.name); });

// Past 2^23 an added 0.75 rounds to a whole 1: adding each piece's sum
// instead of its minutes in line order gives another value.
TEST(PieceScan, MinutesPast2To23AddInLineOrder) {
  ScratchDirectory dir;
  std::string log;
  for (int i = 0; i < 3000; ++i) log += "Logged: 45 with\r\n";
  dir.write("ACTIVITY.LOG", log);
  StatTable loaded;
  loaded.monthCount[22] = 8388609.0f;
  ScanSpread one;
  ScanSpread pieces;
  pieces.threads = 4;
  pieces.threshold = 0;
  pieces.pieceSize = 1000;
  Outcome want = scanWith(loaded, one);
  Outcome got = scanWith(loaded, pieces);
  EXPECT_EQ(want.table.monthCount[22], 8388609.0f + 3000);
  EXPECT_TRUE(testing_support::sameTable(got.table, want.table));
  EXPECT_EQ(got.statisticsFile, want.statisticsFile);
}

// A log in memory whose reads fail in given byte ranges, each with its own
// message.
class FailingLog final : public platform::InputFile {
 public:
  struct Fault {
    std::uint64_t from, below;
    platform::ErrorMessage message;
  };
  FailingLog(std::string bytes, std::vector<Fault> faults)
      : bytes_(std::move(bytes)), faults_(std::move(faults)) {}
  std::size_t read(char*, std::size_t) override { return 0; }
  std::size_t readAt(char* buffer, std::size_t count, std::uint64_t offset) override {
    for (const Fault& fault : faults_) {
      if (offset < fault.below && offset + count > fault.from) platform::raise(fault.message);
    }
    return platform::memoryInputFile(bytes_)->readAt(buffer, count, offset);
  }
  std::uint64_t size() const override { return bytes_.size(); }

 private:
  std::string bytes_;
  std::vector<Fault> faults_;
};

TEST(PieceScan, TheFirstFailureInFileOrderIsRaised) {
  using platform::ErrorMessage;
  std::string log;
  for (int i = 0; i < 4000; ++i) log += "12 ] - DROP\r\n";  // 52000 bytes
  std::string marked = log;
  marked[9000] = 26;
  struct Case {
    const char* name;
    const std::string& bytes;
    std::vector<FailingLog::Fault> faults;
    std::optional<ErrorMessage> raised;
  };
  const Case cases[] = {
      {"EarlierOfTwo",
       log,
       {{40000, 40001, ErrorMessage::DiskFull}, {20000, 20001, ErrorMessage::PathFileAccessError}},
       ErrorMessage::PathFileAccessError},
      {"FirstPiece",
       log,
       {{0, 1, ErrorMessage::DeviceUnavailable}},
       ErrorMessage::DeviceUnavailable},
      {"AfterTheEndMarkNone", marked, {{30000, 30001, ErrorMessage::DiskFull}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 5; ++round) {
      FailingLog file(c.bytes, c.faults);
      ScanSpread spread;
      spread.threads = 4;
      spread.pieceSize = 1000;
      StatTable table;
      std::optional<ErrorMessage> raised;
      try {
        analyzer::scanLogInPieces(file, c.bytes.size(), spread, table, [](std::uint64_t) {});
      } catch (const platform::Failure& failure) {
        raised = failure.message;
      }
      EXPECT_EQ(raised, c.raised);
    }
  }
}

void setThreadsVariable(const char* value) {
#ifdef _WIN32
  _putenv_s("LOGTALLY_THREADS", value == nullptr ? "" : value);
#else
  if (value == nullptr) {
    unsetenv("LOGTALLY_THREADS");
  } else {
    setenv("LOGTALLY_THREADS", value, 1);
  }
#endif
}

TEST(HostScanSpread, ProcessorsOrTheVariable) {
  const int processors = std::min(platform::usableProcessors(), ScanSpread::kMostThreads);
  struct Case {
    const char* value;
    int threads;
  };
  const Case cases[] = {
      {nullptr, processors}, {"1", 1},           {"3", 3},           {"40", 8},
      {"0", processors},     {"-2", processors}, {"4x", processors}, {"", processors}};
  for (const Case& c : cases) {
    setThreadsVariable(c.value);
    EXPECT_EQ(analyzer::hostScanSpread().threads, c.threads) << (c.value ? c.value : "unset");
  }
  setThreadsVariable(nullptr);
}

}  // namespace
