// The log scan in two layers: countLine on single lines, each compared over
// the whole table against the counts worked out by hand from the keyword
// table, then scanActivityLog over small log files in a scratch directory,
// where the line splitting, the progress figures and the empty log show.
#include "scan/scanner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "logtally/progress_display.h"
#include "logtally/table_steps.h"
#include "platform/failure.h"
#include "platform/screen.h"
#include "tests/support/fault_injection.h"
#include "tests/support/stat_tables.h"
#include "tests/support/test_support.h"
#include "textio/extended.h"
#include "textio/text_reader.h"

namespace {

using board::StatTable;
using testing_support::sameTable;
using testing_support::ScratchDirectory;
using textio::Extended;

// A zero table with the given month counts.
StatTable withMonthCounts(const std::map<int, float>& counts) {
  StatTable table;
  for (const auto& [slot, count] : counts) table.monthCount[slot] = count;
  return table;
}

struct LineCase {
  const char* name;
  std::string line;
  std::map<int, float> counts;  // month counts after the line, from a zero table
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class CountLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CountLine, AddsExactlyTheseCounts) {
  const LineCase& c = GetParam();
  StatTable table;
  scan::countLine(c.line, table);
  EXPECT_TRUE(sameTable(table, withMonthCounts(c.counts)));
}

INSTANTIATE_TEST_SUITE_P(
    Keywords, CountLine,
    ::testing::Values(LineCase{"AnsiAndNoneBothCount", "Graphics ANSI, fallback NONE", {{33, 2}}},
                      LineCase{"BothLowSpeedsCount", "300 bps then 1200 bps", {{1, 2}}},
                      LineCase{"OtherSpeedCountsNowhere", "CONNECT 4800 bps", {}},
                      LineCase{"SmallLettersDoNotDrop", "carrier drop", {}},
                      LineCase{"UploadInsideCapitals", "UPLOADED ZIP", {{24, 1}}},
                      LineCase{"UploadWithSmallLetters", "Uploaded zip", {}},
                      LineCase{"MonthIsMonday", "Month end", {{27, 1}}},
                      LineCase{"MonitorIsMonday", "Monitor", {{27, 1}}},
                      LineCase{"FriendIsFriday", "Friend", {{31, 1}}},
                      LineCase{"QuestionnaireAlone", "QUES 2 started", {}},
                      LineCase{"CompletedAlone", "Survey completed", {}},
                      LineCase{"QuestionnaireEitherOrder", "completed QUES", {{20, 1}}},
                      LineCase{"MinutesBeforeWith", "Logged: 45 with", {{22, 0.75f}}},
                      // Of three digits only the last two stand among the three characters.
                      LineCase{"ThreeDigitMinutes",
                               "Logged: 123 with",
                               {{22, static_cast<float>(Extended(23) / Extended(60))}}},
                      LineCase{"WithBeforeLoggedCounts", "ab 30 with Logged:", {{22, 0.5f}}},
                      LineCase{"NoWithNoMinutes", "Logged: 45 min", {}},
                      LineCase{"WithTooEarlyNoMinutes", "  with 45 Logged:", {}},
                      LineCase{"WithAtFourthCharacter",
                               "10 with Logged:",
                               {{22, static_cast<float>(Extended(10) / Extended(60))}}},
                      // Only digits and blanks are minutes: the number rule would read
                      // these as minus 99, and a caller's name can end in them.
                      LineCase{"RejectedMinutesCountNothing", "Logged: -99with", {}},
                      LineCase{"HourFromLineStart", "07:15 ] - login", {{42, 1}}},
                      LineCase{"LetterStartIsMidnight", "at ] - login", {{35, 1}}},
                      LineCase{"LastHour", "23:59 ] - login", {{58, 1}}},
                      LineCase{"HourBeyondDayCountsNowhere", "30:00 ] - login", {}},
                      LineCase{"NegativeHourCountsNowhere", "-9 ] - login", {}},
                      LineCase{"NoCountedText", "Nothing to see", {}},
                      LineCase{"EmptyLine", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// One line with every counted text once, the hour 12 and 30 minutes: each
// test adds its own amount, and the slots nothing counts into stay 0.
TEST(CountLine, EveryTestAppliesIndependently) {
  const std::string line =
      "12 ] - Logged: 30 with | user added | DROP | NO ACTIVITY. | UPLOAD | Expire | "
      "downloaded | DOOR # | 300 bps | 1200 bps | 2400 bps | 9600 bps | 14400 bps | "
      "19200 bps | 28800 bps | Bulletin # | Newsletter file | off NORMALLY. | message left | "
      "Phone number error | BADNAMES.LST | QUES completed | Wrong password | MAIL.BAT | "
      "Paged sysop | RIP | ANSI | NONE | MNP:NO | MNP:YES | Sun Mon Tue Wed Thu Fri Sat";
  std::map<int, float> expected = {{1, 2}, {22, 0.5f}, {33, 2}, {47, 1}};
  for (int slot : {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                   18, 19, 20, 21, 23, 24, 26, 27, 28, 29, 30, 31, 32, 34, 59, 60}) {
    expected[slot] = 1;
  }
  StatTable table;
  scan::countLine(line, table);
  EXPECT_TRUE(sameTable(table, withMonthCounts(expected)));
}

TEST(CountLine, AddsToWhatTheSlotHolds) {
  StatTable table = withMonthCounts({{11, 16'777'215}, {24, 16'777'216}, {22, 1}});
  scan::countLine("DROP UPLOAD Logged: 30 with", table);
  // 2^24 + 1 is no 32-bit float: the count stays at 2^24.
  EXPECT_TRUE(sameTable(table, withMonthCounts({{11, 16'777'216}, {24, 16'777'216}, {22, 1.5f}})));
}

// Records the percentage texts written at row 5, column 68.
class PercentRecorder : public platform::ScreenModel {
 public:
  void writeLine(std::string_view text, platform::LineKind kind) override {
    if (cursorRow() == 5 && cursorColumn() == 68) percents.emplace_back(text);
    ScreenModel::writeLine(text, kind);
  }
  std::vector<std::string> percents;
};

struct ScanResult {
  StatTable table;
  PercentRecorder screen;
};

void scan(const std::string& logBytes, ScanResult& result) {
  ScratchDirectory dir;
  dir.write("ACTIVITY.LOG", logBytes);
  logtally::ProgressDisplay display{result.screen};
  logtally::showStartScreen(display);
  scan::scanActivityLog(platform::hostSystemCalls(), logtally::scanProgressOf(display),
                        "ACTIVITY.LOG", result.table);
}

TEST(ScanActivityLog, CountsEveryLineAndShowsProgressByLineLength) {
  // Lines of 30, 30, 20 and 14 characters; the last has no line end, so the
  // log is 100 bytes and the progress after each line is its running total.
  const std::string log =
      "07:02 ] - 2400 bps MNP:YES 8N1\r\n"
      "Ann Lee Logged: 45 with 2 call\r\n"
      "Uploaded NOTES2.TXT.\r\n"
      "ANSI and NONE.";
  ASSERT_EQ(log.size(), 100u);
  ScanResult result;
  result.table = withMonthCounts({{22, 0.75f}, {33, 1}, {25, 9}});
  result.table.yearToDateCount[33] = 7;
  scan(log, result);
  EXPECT_TRUE(sameTable(result.table, [] {
    StatTable t = withMonthCounts({{2, 1}, {22, 1.5f}, {25, 9}, {33, 3}, {42, 1}, {59, 1}});
    t.yearToDateCount[33] = 7;
    return t;
  }()));
  EXPECT_EQ(result.screen.percents,
            (std::vector<std::string>{" 30% ", " 60% ", " 80% ", " 94% ", "100% "}));
  EXPECT_EQ(result.screen.rowText(5).substr(4, 60), std::string(60, '\xB2'));
}

TEST(ScanActivityLog, LfOnlyLogIsOneLine) {
  // No CR: one 31-character line, so DROP counts once and only the first
  // line's hour is seen.
  ScanResult result;
  scan("14 ] - DROP\n15 ] - DROP\n16 Mon\n", result);
  EXPECT_TRUE(sameTable(result.table, withMonthCounts({{11, 1}, {27, 1}, {49, 1}})));
  EXPECT_EQ(result.screen.percents, (std::vector<std::string>{"100% "}));
}

TEST(ScanActivityLog, EmptyLogCountsNothingAndEndsComplete) {
  ScanResult result;
  result.table = withMonthCounts({{11, 3}});
  scan("", result);
  EXPECT_TRUE(sameTable(result.table, withMonthCounts({{11, 3}})));
  EXPECT_EQ(result.screen.percents, (std::vector<std::string>{"100% "}));
  EXPECT_EQ(result.screen.rowText(5).substr(3, 62), "\xB3" + std::string(60, '\xB2') + "\xB3");
}

// The nodes append to the log while it is read: the calls below append the
// given lines to it at the read after the first, once the scan has taken
// the log's length and its first bytes.
struct AppendingCalls : testing_support::FaultInjectingCalls {
  AppendingCalls(std::string path, std::string appended) {
    onRead = [this, path = std::move(path), appended = std::move(appended)] {
      if (++reads == 2) std::ofstream(path, std::ios::binary | std::ios::app) << appended;
    };
  }
  int reads = 0;
};

TEST(ScanActivityLog, LinesAppendedDuringTheScanCountButTheBarStopsAtFull) {
  // Two lines of 11 characters make the 26 bytes taken at the start. Then
  // come ten more lines and one longer than a read block, each with a DROP
  // at 14:00, so the bytes read pass the length after the third line.
  const std::string line = "14 ] - DROP\r\n";
  std::string appended;
  for (int i = 0; i < 10; ++i) appended += line;
  appended += "14 ] - DROP" + std::string(textio::TextReader::kBlockSize * 2, 'x') + "\r\n";
  ScratchDirectory dir;
  dir.write("ACTIVITY.LOG", line + line);
  AppendingCalls calls(dir.pathOf("ACTIVITY.LOG"), appended);
  PercentRecorder screen;
  logtally::ProgressDisplay display{screen};
  logtally::showStartScreen(display);
  StatTable table;
  scan::scanActivityLog(calls, logtally::scanProgressOf(display), "ACTIVITY.LOG", table);

  EXPECT_TRUE(sameTable(table, withMonthCounts({{11, 13}, {49, 13}})));
  // 11 and 22 of 26 bytes; from the third line on the bar is full and stays so.
  EXPECT_EQ(screen.percents, (std::vector<std::string>{" 42% ", " 84% ", "100% "}));
  EXPECT_EQ(screen.rowText(5),
            "   \xB3" + std::string(60, '\xB2') + "\xB3  100% " + std::string(8, ' '));
  for (int column = 5; column <= 64; ++column) {
    EXPECT_EQ(screen.cell(5, column).foreground, platform::kLightGreen) << column;
  }
  EXPECT_EQ(screen.cell(5, 65).foreground, platform::kLightCyan) << "the frame was drawn over";
}

TEST(ScanActivityLog, ReadErrorFailsInTheCountingStep) {
  ScratchDirectory dir;
  dir.write("ACTIVITY.LOG", "14 ] - DROP\r\n");
  testing_support::FaultInjectingCalls calls;
  calls.failCall(testing_support::Call::Read, 1, testing_support::kDeviceError);
  platform::ScreenModel screen;
  logtally::ProgressDisplay display{screen};
  StatTable table;
  try {
    scan::scanActivityLog(calls, logtally::scanProgressOf(display), "ACTIVITY.LOG", table);
    FAIL() << "no failure";
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(failure.message, platform::ErrorMessage::PathFileAccessError);
    EXPECT_EQ(failure.label, 1201);
  }
  EXPECT_TRUE(sameTable(table, StatTable{}));
}

TEST(ScanActivityLog, MissingLogFailsInTheOpeningStep) {
  ScratchDirectory dir;
  platform::ScreenModel screen;
  logtally::ProgressDisplay display{screen};
  StatTable table;
  try {
    scan::scanActivityLog(platform::hostSystemCalls(), logtally::scanProgressOf(display),
                          "ACTIVITY.LOG", table);
    FAIL() << "no failure";
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(failure.message, platform::ErrorMessage::FileNotFound);
    EXPECT_EQ(failure.label, 1200);
  }
}

}  // namespace
