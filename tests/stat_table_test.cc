// The statistics file through its whole life in a scratch directory: loaded,
// totalled, copied for the bulletin and saved by the save mode and the day.
// Expected file bytes are built line by line from the number texts worked
// out by hand, so every blank of the print zone is checked.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "logtally/progress_display.h"
#include "logtally/table_steps.h"
#include "platform/failure.h"
#include "platform/screen.h"
#include "tests/support/fault_injection.h"
#include "tests/support/stat_tables.h"
#include "tests/support/test_support.h"

namespace {

using board::StatTable;
using testing_support::sameTable;
using testing_support::ScratchDirectory;
using testing_support::TestHost;

// A statistics-file line from the two number texts: the second one starts
// at the 14-column print zone.
std::string fileLine(const std::string& month, const std::string& yearToDate) {
  return month + std::string(14 - month.size(), ' ') + yearToDate + "\r\n";
}

const std::string kZeroLine = " 0 " + std::string(11, ' ') + " 0 \r\n";

// 70 lines, zero but for the slots given.
std::string statsFile(const std::map<int, std::pair<std::string, std::string>>& slots) {
  std::string file;
  for (int slot = 1; slot <= board::kSlotCount; ++slot) {
    auto it = slots.find(slot);
    file += it == slots.end() ? kZeroLine : fileLine(it->second.first, it->second.second);
  }
  return file;
}

TEST(StatsFile, ZeroLineIsNineteenBytes) { EXPECT_EQ(kZeroLine.size(), 19u); }

TEST(LoadStatTable, ReadsTheFirstSeventyLines) {
  ScratchDirectory dir;
  // 75 lines; line n holds n and 100 + n.
  std::string file;
  for (int n = 1; n <= 75; ++n) {
    file += testing_support::statsLine(n, 100 + n);
  }
  dir.write("STATS.DAT", file);
  StatTable table = logtally::loadStatTable(platform::hostSystemCalls(), "STATS.DAT");
  StatTable expected;
  for (int slot = 1; slot <= board::kSlotCount; ++slot) {
    expected.monthCount[slot] = static_cast<float>(slot);
    expected.yearToDateCount[slot] = static_cast<float>(100 + slot);
  }
  EXPECT_TRUE(sameTable(table, expected));
}

TEST(LoadStatTable, ZeroFileLoadsAsZero) {
  ScratchDirectory dir;
  dir.write("STATS.DAT", statsFile({}));
  StatTable table = logtally::loadStatTable(platform::hostSystemCalls(), "STATS.DAT");
  EXPECT_TRUE(sameTable(table, StatTable{}));
}

TEST(LoadStatTable, SixtyNineLinesAreTooFew) {
  ScratchDirectory dir;
  std::string file = statsFile({});
  dir.write("STATS.DAT", file.substr(0, file.size() - kZeroLine.size()));
  try {
    logtally::loadStatTable(platform::hostSystemCalls(), "STATS.DAT");
    FAIL() << "no failure";
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(failure.message, platform::ErrorMessage::InputPastEndOfFile);
  }
}

TEST(CallTotal, ReplacesTheStoredMonthCount) {
  StatTable table;
  const float speeds[] = {1, 2, 0, 4, 0, 3};
  for (int slot = 1; slot <= 6; ++slot) table.monthCount[slot] = speeds[slot - 1];
  table.monthCount[25] = 9;
  table.yearToDateCount[25] = 40;
  board::takeCallTotal(table);
  EXPECT_EQ(table.monthCount[25], 10);
  EXPECT_EQ(table.yearToDateCount[25], 40);
}

TEST(BulletinCopy, YearToDateTakesTheMonthIn) {
  StatTable table;
  table.monthCount[11] = 5;
  table.yearToDateCount[11] = 10;
  table.monthCount[22] = 1.5f;
  table.yearToDateCount[70] = 4;
  table.monthCount[40] = 16'777'216;
  table.yearToDateCount[40] = 1;
  StatTable copy = board::makeBulletinCopy(table);
  for (int slot = 0; slot <= board::kSlotCount; ++slot) {
    EXPECT_EQ(copy.monthCount[slot], table.monthCount[slot]) << slot;
  }
  EXPECT_EQ(copy.yearToDateCount[11], 15);
  EXPECT_EQ(copy.yearToDateCount[22], 1.5f);
  EXPECT_EQ(copy.yearToDateCount[70], 4);
  EXPECT_EQ(copy.yearToDateCount[40], 16'777'216);  // 2^24 + 1 is no float
  EXPECT_EQ(copy.yearToDateCount[1], 0);
  EXPECT_EQ(table.yearToDateCount[11], 10);  // the working table keeps its year
}

// The working table after a scan that added 2 to slot 11's stored 3 and 10,
// and 90 minutes to slot 22; the call total of slot 25 is 10.
StatTable scannedTable() {
  StatTable table;
  table.monthCount[11] = 5;
  table.yearToDateCount[11] = 10;
  table.monthCount[22] = 1.5f;
  table.monthCount[25] = 10;
  table.yearToDateCount[25] = 40;
  table.yearToDateCount[61] = 2;
  return table;
}

struct SaveCase {
  const char* name;
  std::string saveMode;
  platform::CalendarDate date;
  std::string expectedFile;  // empty: the old file stays as it was
};
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class SaveStatTable : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveStatTable, WritesByTheModeAndTheDay) {
  const SaveCase& c = GetParam();
  ScratchDirectory dir;
  const std::string oldFile = statsFile({{11, {" 3 ", " 10 "}}});
  dir.write("STATS.DAT", oldFile);
  TestHost test(c.date);
  testing_support::RecordingScreen screen;
  logtally::ProgressDisplay display{screen};
  logtally::saveStatTable(test.host, display, scannedTable(), "STATS.DAT", c.saveMode);

  EXPECT_EQ(dir.read("STATS.DAT"), c.expectedFile.empty() ? oldFile : c.expectedFile);
  std::vector<std::string> statuses = {"Updating Stats.....             "};
  if (c.date.day == 1) statuses.push_back("Saving Monthly Statistic Data    ");
  EXPECT_EQ(screen.messages, statuses);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveStatTable,
    ::testing::Values(SaveCase{"DKeepsTheMonth",
                               "D",
                               {2026, 3, 5},
                               statsFile({{11, {" 5 ", " 10 "}},
                                          {22, {" 1.5 ", " 0 "}},
                                          {25, {" 10 ", " 40 "}},
                                          {61, {" 0 ", " 2 "}}})},
                      SaveCase{"SmallD", "d", {2026, 3, 5}, ""},
                      SaveCase{"LongerWord", "DX", {2026, 3, 5}, ""},
                      SaveCase{"NoMode", "", {2026, 3, 5}, ""},
                      SaveCase{"DOnTheLastDay",
                               "D",
                               {2026, 12, 31},
                               statsFile({{11, {" 5 ", " 10 "}},
                                          {22, {" 1.5 ", " 0 "}},
                                          {25, {" 10 ", " 40 "}},
                                          {61, {" 0 ", " 2 "}}})},
                      SaveCase{"FirstOfMarchRollsOver",
                               "x",
                               {2026, 3, 1},
                               statsFile({{11, {" 0 ", " 15 "}},
                                          {22, {" 0 ", " 1.5 "}},
                                          {25, {" 0 ", " 50 "}},
                                          {61, {" 0 ", " 2 "}}})},
                      SaveCase{"FirstOfJanuaryStartsAfresh", "D", {2027, 1, 1}, statsFile({})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaveStatTable, SavedTableLoadsBackUnchanged) {
  ScratchDirectory dir;
  StatTable table = scannedTable();
  table.monthCount[3] = 1234;
  table.yearToDateCount[70] = 0.0125f;
  TestHost test({2026, 3, 5});
  platform::ScreenModel screen;
  logtally::ProgressDisplay display{screen};
  logtally::saveStatTable(test.host, display, table, "STATS.DAT", "D");
  StatTable loaded = logtally::loadStatTable(platform::hostSystemCalls(), "STATS.DAT");
  EXPECT_TRUE(sameTable(loaded, table));
}

TEST(SaveStatTable, FullDiskOnTheFirstKeepsTheOldFile) {
  ScratchDirectory dir;
  const std::string oldFile = statsFile({{11, {" 3 ", " 10 "}}});
  dir.write("STATS.DAT", oldFile);
  testing_support::FaultInjectingCalls calls;
  calls.failCall(testing_support::Call::Write, 1, testing_support::kDiskFullError, true);
  TestHost test({2026, 3, 1}, calls);
  platform::ScreenModel screen;
  logtally::ProgressDisplay display{screen};
  try {
    logtally::saveStatTable(test.host, display, scannedTable(), "STATS.DAT", "D");
    FAIL() << "no failure";
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(failure.message, platform::ErrorMessage::DiskFull);
    EXPECT_EQ(failure.label, 4190);
  }
  EXPECT_EQ(dir.read("STATS.DAT"), oldFile);
}

TEST(SaveStatTable, FailureCarriesTheLabelOfItsBranch) {
  struct Case {
    platform::CalendarDate date;
    int label;
  };
  for (const Case& c : {Case{{2026, 3, 5}, 4191}, Case{{2026, 3, 1}, 4190}}) {
    ScratchDirectory dir;
    TestHost test(c.date);
    platform::ScreenModel screen;
    logtally::ProgressDisplay display{screen};
    try {
      logtally::saveStatTable(test.host, display, scannedTable(), "NODIR/STATS.DAT", "D");
      ADD_FAILURE() << "no failure on day " << c.date.day;
    } catch (const platform::Failure& failure) {
      EXPECT_EQ(failure.message, platform::ErrorMessage::PathNotFound);
      EXPECT_EQ(failure.label, c.label);
    }
  }
}

// The roll-over's sum of two counts that each fit a float: on the 1st it is
// "Overflow" in the save step, before the file is opened; another day "D"
// writes the counts as they are.
TEST(SaveStatTable, RollOverBeyondTheFloatRangeIsOverflowAndKeepsTheOldFile) {
  ScratchDirectory dir;
  const std::string oldFile = statsFile({{11, {" 3 ", " 10 "}}});
  dir.write("STATS.DAT", oldFile);
  StatTable table = scannedTable();
  table.monthCount[11] = 3e38f;
  table.yearToDateCount[11] = 3e38f;
  platform::ScreenModel screen;
  logtally::ProgressDisplay display{screen};
  TestHost first({2026, 3, 1});
  try {
    logtally::saveStatTable(first.host, display, table, "STATS.DAT", "D");
    ADD_FAILURE() << "no failure";
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(failure.message, platform::ErrorMessage::Overflow);
    EXPECT_EQ(failure.label, 4190);
  }
  EXPECT_EQ(dir.read("STATS.DAT"), oldFile);
  EXPECT_EQ(dir.listing(), "STATS.DAT\n");

  TestHost fifth({2026, 3, 5});
  logtally::saveStatTable(fifth.host, display, table, "STATS.DAT", "D");
  EXPECT_NE(dir.read("STATS.DAT").find(fileLine(" 3E+38 ", " 3E+38 ")), std::string::npos);
}

}  // namespace
