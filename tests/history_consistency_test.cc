// The history and the statistics file stay consistent whatever stops a run.
// Strategy: a board with a history runs A (the run under test) and then B.
// Clean runs give four references: the board before A, after A, after B
// without A and after B after A. Then A is run again with each of its file
// calls failing in turn (through the file-layer seam), and again stopped
// just before each of its renames (a kill between two writes leaves the
// board as it stands at that moment). Whatever happened, the board as every
// reader sees it (the statistics file and the history's committed rows) is
// either the one before A or the one after A, and B, run on what is left,
// gives byte for byte the history and statistics file that B gives after
// the same one: no row is repeated or lost, no roll-over repeated or missed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/history.h"
#include "logtally/run.h"
#include "tests/support/fault_injection.h"
#include "tests/support/history_runs.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::ScratchDirectory;
using testing_support::TestHost;

struct BoardFiles {
  std::string stats;
  std::string history;
};

// What every reader takes from the files: the statistics file and the
// history's committed bytes.
BoardFiles committed(const BoardFiles& files) {
  board::History history = board::readHistory(files.history, board::statsDigest(files.stats));
  return {files.stats, files.history.substr(0, history.standingBytes)};
}

bool operator==(const BoardFiles& a, const BoardFiles& b) {
  return a.stats == b.stats && a.history == b.history;
}

struct Scenario {
  const char* name;
  const char* saveMode;
  platform::CalendarDate before;  // the run that made the history's last row
  platform::CalendarDate a;
  platform::CalendarDate b;
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

BoardFiles filesOf(const ScratchDirectory& dir) {
  return {dir.read("STATS.DAT"), dir.read("STATS.CSV")};
}

void makeBoard(const ScratchDirectory& dir, const Scenario& s, const BoardFiles& files) {
  dir.write("STATCFG.ZOV", testing_support::dosLines({"Harbor", "spare", "0", "STATS.DAT",
                                                      "BULLETIN.BBS", s.saveMode, "ACTIVITY.LOG"}));
  dir.write("STATS.DAT", files.stats);
  dir.write("STATS.CSV", files.history);
  dir.write("ACTIVITY.LOG", testing_support::callLines(3));
}

int runOn(platform::CalendarDate date, platform::SystemCalls& calls = platform::hostSystemCalls()) {
  TestHost test(date, calls);
  return logtally::runLogtally(test.host);
}

struct References {
  BoardFiles beforeA, afterA, bWithoutA, bAfterA;
};

References referencesFor(const Scenario& s) {
  References refs;
  {
    ScratchDirectory dir;
    makeBoard(dir, s, {testing_support::boardStatsWith({0, 0}), board::historyHeader()});
    EXPECT_EQ(runOn(s.before), 0);
    refs.beforeA = filesOf(dir);
    EXPECT_EQ(runOn(s.a), 0);
    refs.afterA = filesOf(dir);
    EXPECT_EQ(runOn(s.b), 0);
    refs.bAfterA = filesOf(dir);
  }
  ScratchDirectory dir;
  makeBoard(dir, s, refs.beforeA);
  EXPECT_EQ(runOn(s.b), 0);
  refs.bWithoutA = filesOf(dir);
  return refs;
}

// The board left by a stopped A, and B on it, against the references.
void checkLeft(const Scenario& s, const References& refs, const BoardFiles& left) {
  BoardFiles seen = committed(left);
  const bool aCommitted = seen == committed(refs.afterA);
  ASSERT_TRUE(aCommitted || seen == committed(refs.beforeA))
      << "the board is neither the one before the run nor the one after it";
  ScratchDirectory dir;
  makeBoard(dir, s, left);
  ASSERT_EQ(runOn(s.b), 0);
  EXPECT_TRUE(filesOf(dir) == (aCommitted ? refs.bAfterA : refs.bWithoutA))
      << "the next run's rows or roll-over differ";
}

class HistoryConsistency : public ::testing::TestWithParam<Scenario> {};

TEST_P(HistoryConsistency, AFailingCallLeavesABoardTheNextRunGetsRight) {
  const Scenario& s = GetParam();
  const References refs = referencesFor(s);
  ASSERT_NE(refs.beforeA.stats + refs.beforeA.history, refs.afterA.stats + refs.afterA.history);
  testing_support::FaultInjectingCalls clean;
  {
    ScratchDirectory dir;
    makeBoard(dir, s, refs.beforeA);
    ASSERT_EQ(runOn(s.a, clean), 0);
    ASSERT_TRUE(filesOf(dir) == refs.afterA);
  }
  int cases = 0;
  for (testing_support::Call operation : testing_support::kAllCalls) {
    for (int nth = 1; nth <= clean.count(operation); ++nth) {
      for (testing_support::InjectedError error :
           {testing_support::kDeviceError, testing_support::kDiskFullError}) {
        SCOPED_TRACE(std::string(testing_support::callName(operation)) + " #" +
                     std::to_string(nth) + " fails with " + std::to_string(error));
        ScratchDirectory dir;
        makeBoard(dir, s, refs.beforeA);
        testing_support::FaultInjectingCalls calls;
        calls.failCall(operation, nth, error);
        runOn(s.a, calls);
        checkLeft(s, refs, filesOf(dir));
        ++cases;
      }
    }
  }
  EXPECT_GT(cases, 20);
}

TEST_P(HistoryConsistency, AStopBetweenTwoWritesLeavesABoardTheNextRunGetsRight) {
  const Scenario& s = GetParam();
  const References refs = referencesFor(s);
  // The board just before each rename of A, and after A.
  std::vector<BoardFiles> moments;
  {
    ScratchDirectory dir;
    makeBoard(dir, s, refs.beforeA);
    testing_support::FaultInjectingCalls calls;
    calls.onReplace = [&] { moments.push_back(filesOf(dir)); };
    ASSERT_EQ(runOn(s.a, calls), 0);
    moments.push_back(filesOf(dir));
  }
  // The bulletin's, the history's and the statistics file's, where it is written.
  ASSERT_GE(moments.size(), 3u);
  bool sawTheHistoryAlone = false;
  for (std::size_t i = 0; i < moments.size(); ++i) {
    SCOPED_TRACE("stopped before rename " + std::to_string(i + 1));
    checkLeft(s, refs, moments[i]);
    sawTheHistoryAlone = sawTheHistoryAlone || (moments[i].history != refs.beforeA.history &&
                                                moments[i].stats == refs.beforeA.stats &&
                                                refs.afterA.stats != refs.beforeA.stats);
  }
  // Where A writes the statistics file, one moment has its rows and not yet its file.
  if (refs.afterA.stats != refs.beforeA.stats) {
    EXPECT_TRUE(sawTheHistoryAlone);
  }
}

// A history that cannot be written stops the run in the save step, at the
// label of the save's case, with the message of the failing call, before
// the statistics file is saved; a history that cannot be read stops it where
// the save step starts. The history's write is the run's last write where
// the statistics file is not saved, and the one before it where it is.
TEST(HistoryFailure, StopsTheRunAtTheSavesLabelAndKeepsTheOldFiles) {
  struct Case {
    const char* name;
    const char* saveMode;
    platform::CalendarDate date;
    int writesAfterTheHistory;  // -1: fail the history's read instead
    int label;
  };
  const Case cases[] = {
      {"DailyOrdinaryDay", "D", {2026, 11, 30}, 1, 4191},
      {"DailyClosingAMonth", "D", {2026, 12, 3}, 1, 4190},
      {"MonthLogOrdinaryDay", "M", {2026, 11, 30}, 0, 4191},
      {"MonthLogClosingAMonth", "M", {2026, 12, 3}, 1, 4190},
      {"HistoryUnreadable", "D", {2026, 11, 30}, -1, 4100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s{c.name, c.saveMode, {2026, 11, 20}, c.date, c.date};
    BoardFiles before;
    {
      ScratchDirectory dir;
      makeBoard(dir, s, {testing_support::boardStatsWith({0, 0}), board::historyHeader()});
      ASSERT_EQ(runOn(s.before), 0);
      before = filesOf(dir);
    }
    testing_support::FaultInjectingCalls clean;
    {
      ScratchDirectory dir;
      makeBoard(dir, s, before);
      ASSERT_EQ(runOn(s.a, clean), 0);
    }
    ScratchDirectory dir;
    makeBoard(dir, s, before);
    dir.write("BULLETIN.BBS", "old bulletin\r\n");
    testing_support::FaultInjectingCalls calls;
    platform::ErrorMessage message = platform::ErrorMessage::DiskFull;
    if (c.writesAfterTheHistory < 0) {
      // The run's last reads: the history's block and its end, then the
      // statistics file's block and its end, which its digest needs.
      calls.failCall(testing_support::Call::Read, clean.count(testing_support::Call::Read) - 3,
                     testing_support::kDeviceError);
      message = platform::ErrorMessage::PathFileAccessError;
    } else {
      calls.failCall(testing_support::Call::Write,
                     clean.count(testing_support::Call::Write) - c.writesAfterTheHistory,
                     testing_support::kDiskFullError);
    }
    TestHost test(s.a, calls);
    EXPECT_EQ(logtally::runLogtally(test.host), 1);
    std::string start = testing_support::reportStart(message, c.label);
    EXPECT_EQ(test.screen.reportBytes().substr(0, start.size()), start);
    EXPECT_TRUE(filesOf(dir) == before) << "the old files are not kept";
    EXPECT_NE(dir.read("BULLETIN.BBS"), "old bulletin\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryConsistency,
    ::testing::Values(
        // A closes November on the 1st; B counts into December.
        Scenario{"DailyClosingMonth", "D", {2026, 11, 30}, {2026, 12, 1}, {2026, 12, 2}},
        // A saves an ordinary day; B closes the month on the 1st.
        Scenario{"DailyOrdinaryDay", "D", {2026, 11, 20}, {2026, 11, 30}, {2026, 12, 1}},
        // Without "D": A catches up a missed 1 January and closes the year.
        Scenario{"MonthLogClosingYear", "M", {2026, 12, 30}, {2027, 1, 3}, {2027, 1, 4}},
        // Without "D" on an ordinary day A writes only its row.
        Scenario{"MonthLogOrdinaryDay", "M", {2026, 12, 20}, {2026, 12, 30}, {2027, 1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
