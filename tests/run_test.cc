// Whole logtally runs at library level: a scratch board directory, an
// in-memory screen, and the date set by the test. Expected counts and file
// bytes are worked out from the rules by hand.
#include "logtally/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using testing_support::dosLines;
using testing_support::ScratchDirectory;
using testing_support::statsLine;
using testing_support::TestHost;

std::string statsFile(const std::map<int, std::pair<long, long>>& slots) {
  std::string file;
  for (int slot = 1; slot <= 70; ++slot) {
    auto it = slots.find(slot);
    file += it == slots.end() ? statsLine(0, 0) : statsLine(it->second.first, it->second.second);
  }
  return file;
}

std::string slotLine(const std::string& file, int slot) {
  std::size_t start = 0;
  for (int i = 1; i < slot; ++i) start = file.find("\r\n", start) + 2;
  return file.substr(start, file.find("\r\n", start) + 2 - start);
}

std::string board(const std::string& saveMode) {
  return dosLines({"Harbor", "spare", "0", "STATS.DAT", "BULLETIN.BBS", saveMode, "ACTIVITY.LOG"});
}

// Two "DROP" lines: slot 11 gains 2; nothing else in them is counted but the
// hour (slot 35 + 14 = 49).
const std::string kTwoDrops = dosLines({"14 ] - carrier DROP", "14 ] - DROP again"});

TEST(Run, EmptyDirectoryEndsInTheConfigurationStepAndCreatesNothing) {
  ScratchDirectory dir;
  TestHost test;
  EXPECT_EQ(logtally::runLogtally(test.host), 1);
  EXPECT_EQ(test.screen.reportBytes().substr(0, 2 + 14 + 9 + 4), "\r\nFile not found in line 1010");
  EXPECT_EQ(test.screen.rowText(9).substr(3, 24), "\xB3Scanning: ACTIVITY.001 ");
  EXPECT_EQ(dir.listing(), "");
}

struct SaveCase {
  const char* name;
  std::string saveMode;
  platform::CalendarDate date;
  std::string slot11Line;  // what the file holds for slot 11 afterwards
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class RunSave : public ::testing::TestWithParam<SaveCase> {};

// Slot 11 holds 3 and 10; the log adds 2.
TEST_P(RunSave, SavesByTheModeAndTheDay) {
  const SaveCase& c = GetParam();
  ScratchDirectory dir;
  dir.write("STATCFG.ZOV", board(c.saveMode));
  std::string before = statsFile({{11, {3, 10}}, {25, {9, 40}}});
  dir.write("STATS.DAT", before);
  dir.write("ACTIVITY.LOG", kTwoDrops);
  TestHost test(c.date);
  ASSERT_EQ(logtally::runLogtally(test.host), 0) << test.screen.reportBytes();
  std::string after = dir.read("STATS.DAT");
  if (c.slot11Line.empty()) {
    EXPECT_EQ(after, before);
  } else {
    EXPECT_EQ(slotLine(after, 11), c.slot11Line);
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 70);
  }
  EXPECT_TRUE(dir.exists("BULLETIN.BBS"));
  EXPECT_EQ(dir.listing(),
            testing_support::withLockFile("ACTIVITY.LOG\nBULLETIN.BBS\nSTATCFG.ZOV\nSTATS.DAT\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunSave,
    ::testing::Values(SaveCase{"DOnTheFifth", "D", {2026, 3, 5}, statsLine(5, 10)},
                      SaveCase{"BlankedDOnTheFifth", "  D ", {2026, 3, 5}, statsLine(5, 10)},
                      SaveCase{"SmallDOnTheFifth", "d", {2026, 3, 5}, ""},
                      SaveCase{"LongerWordOnTheFifth", "DX", {2026, 3, 5}, ""},
                      SaveCase{"NothingOnTheFifth", "", {2026, 3, 5}, ""},
                      SaveCase{"FirstOfMarch", "x", {2026, 3, 1}, statsLine(0, 15)},
                      SaveCase{"FirstOfJanuary", "D", {2027, 1, 1}, statsLine(0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Run, CallTotalReplacesTheStoredMonthCountOfSlot25) {
  ScratchDirectory dir;
  dir.write("STATCFG.ZOV", board("D"));
  dir.write("STATS.DAT",
            statsFile({{1, {1, 0}}, {2, {2, 0}}, {4, {4, 0}}, {6, {3, 0}}, {25, {9, 0}}}));
  dir.write("ACTIVITY.LOG", "");
  TestHost test({2026, 3, 5});
  ASSERT_EQ(logtally::runLogtally(test.host), 0) << test.screen.reportBytes();
  std::string after = dir.read("STATS.DAT");
  EXPECT_EQ(slotLine(after, 25), statsLine(10, 0));
  EXPECT_EQ(slotLine(after, 1), statsLine(1, 0));
  EXPECT_EQ(slotLine(after, 2), statsLine(2, 0));
}

TEST(Run, TwoSavingRunsCountAnUnchangedLogTwice) {
  ScratchDirectory dir;
  dir.write("STATCFG.ZOV", board("D"));
  dir.write("STATS.DAT", statsFile({}));
  dir.write("ACTIVITY.LOG", kTwoDrops);
  for (long expected : {2, 4}) {
    TestHost test({2026, 3, 5});
    ASSERT_EQ(logtally::runLogtally(test.host), 0) << test.screen.reportBytes();
    EXPECT_EQ(slotLine(dir.read("STATS.DAT"), 11), statsLine(expected, 0));
    EXPECT_EQ(slotLine(dir.read("STATS.DAT"), 49), statsLine(expected, 0));
  }
}

TEST(Run, CompleteRunLeavesTheFinishedScreen) {
  ScratchDirectory dir;
  dir.write("STATCFG.ZOV", board("D"));
  dir.write("STATS.DAT", statsFile({}));
  dir.write("ACTIVITY.LOG", kTwoDrops);
  TestHost test({2026, 3, 5});
  ASSERT_EQ(logtally::runLogtally(test.host), 0) << test.screen.reportBytes();
  EXPECT_EQ(test.screen.rowText(5).substr(3, 62), "\xB3" + std::string(60, '\xB2') + "\xB3");
  EXPECT_EQ(test.screen.rowText(5).substr(67, 5), "100% ");
  EXPECT_EQ(test.screen.rowText(9).substr(3, 62),
            "\xB3Tallivox Complete, Returning to BBS" + std::string(25, ' ') + "\xB3");
  EXPECT_EQ(test.screen.cursorRow(), 10);
  EXPECT_EQ(test.screen.foreground(), platform::kYellow);
  EXPECT_EQ(test.screen.reportBytes(), "");
}

TEST(Run, StatusTextsAppearInOrder) {
  for (int day : {1, 2}) {
    ScratchDirectory dir;
    dir.write("STATCFG.ZOV", board("D"));
    dir.write("STATS.DAT", statsFile({}));
    dir.write("ACTIVITY.LOG", kTwoDrops);
    TestHost test({2026, 6, day});
    ASSERT_EQ(logtally::runLogtally(test.host), 0);
    std::vector<std::string> expected = {"TALLIVOX by Zarvoquint ", "Scanning: ACTIVITY.001",
                                         "Now Generating Bulletin",
                                         "Updating Stats.....             "};
    if (day == 1) expected.push_back("Saving Monthly Statistic Data    ");
    expected.push_back("Tallivox Complete, Returning to BBS");
    EXPECT_EQ(test.screen.messages, expected) << "day " << day;
  }
}

struct FailingRun {
  const char* name;
  bool writeStats;
  std::string stats;
  bool writeLog;
  std::string message;
  int label;
};

void PrintTo(const FailingRun& c, std::ostream* os) { *os << c.name; }

class RunFailure : public ::testing::TestWithParam<FailingRun> {};

TEST_P(RunFailure, LeavesEveryFileAsItWas) {
  const FailingRun& c = GetParam();
  ScratchDirectory dir;
  dir.write("STATCFG.ZOV", board("D"));
  dir.write("BULLETIN.BBS", "old bulletin\r\n");
  if (c.writeStats) dir.write("STATS.DAT", c.stats);
  if (c.writeLog) dir.write("ACTIVITY.LOG", kTwoDrops);
  std::string listing = dir.listing();
  TestHost test({2026, 3, 1});
  EXPECT_EQ(logtally::runLogtally(test.host), 1);
  EXPECT_EQ(test.screen.reportBytes().rfind(testing_support::reportStart(c.message, c.label), 0),
            0u)
      << test.screen.reportBytes();
  // The lock is taken, and its file made, before the statistics are loaded.
  EXPECT_EQ(dir.listing(), testing_support::withLockFile(listing));
  EXPECT_EQ(dir.read("BULLETIN.BBS"), "old bulletin\r\n");
  if (c.writeStats) {
    EXPECT_EQ(dir.read("STATS.DAT"), c.stats);
  }
}

std::string sixtyNineLines() {
  std::string file = statsFile({});
  return file.substr(0, file.size() - 19);
}

// 70 lines, zero but for the slots given, whose month and year-to-date
// counts are the number texts given (" 3E+38 " and so on).
std::string statsFileOfTexts(const std::map<int, std::pair<std::string, std::string>>& slots) {
  std::string file;
  for (int slot = 1; slot <= 70; ++slot) {
    auto it = slots.find(slot);
    if (it == slots.end()) {
      file += statsLine(0, 0);
      continue;
    }
    const std::string& month = it->second.first;
    file += month + std::string(14 - month.size(), ' ') + it->second.second + "\r\n";
  }
  return file;
}

// Counts that fit a float but whose sums do not, each met first by another
// store: the call total, the bulletin copy (which comes before the save's
// own sum of the same two counts on the 1st), a per-call average and a
// group total of page two.
std::string callTotalBeyondTheRange() {
  std::map<int, std::pair<std::string, std::string>> slots;
  for (int slot = 1; slot <= 6; ++slot) slots[slot] = {" 1E+38 ", " 0 "};
  return statsFileOfTexts(slots);
}
std::string weekdayTotalBeyondTheRange() {
  std::map<int, std::pair<std::string, std::string>> slots;
  for (int slot = 26; slot <= 32; ++slot) slots[slot] = {" 0 ", " 1E+38 "};
  return statsFileOfTexts(slots);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunFailure,
    ::testing::Values(
        FailingRun{"MissingStatistics", false, "", true, "File not found", 1100},
        FailingRun{"SixtyNineLines", true, sixtyNineLines(), true, "Input past end of file", 1100},
        FailingRun{"MissingLog", true, statsFile({{3, {1, 2}}}), false, "File not found", 1200},
        FailingRun{"CallTotalBeyondTheFloatRange", true, callTotalBeyondTheRange(), true,
                   "Overflow", 1890},
        FailingRun{"YearToDateBeyondTheFloatRange", true,
                   statsFileOfTexts({{11, {" 3E+38 ", " 3E+38 "}}}), true, "Overflow", 1890},
        FailingRun{"AverageBeyondTheFloatRange", true,
                   statsFileOfTexts({{16, {" 0 ", " 3E+38 "}}, {25, {" 0 ", " .5 "}}}), true,
                   "Overflow", 1890},
        FailingRun{"GroupTotalBeyondTheFloatRange", true, weekdayTotalBeyondTheRange(), true,
                   "Overflow", 1890}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
