// The history's bytes at library level: the name beside the statistics
// file, the roll-over decision from the latest row, and what a reader makes
// of a file that a stopped run, another program or a later version left.
#include "board/history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(HistoryPath, TakesTheStatisticsFilesNameWithCsv) {
  const std::pair<const char*, const char*> cases[] = {
      {"STATS.DAT", "STATS.CSV"},
      {"C:\\BBS\\STATS.DAT", "C:\\BBS\\STATS.CSV"},
      {"data/board.stats", "data/board.csv"},
      {"Stats.Dat", "Stats.CSV"},
      {"STATS", "STATS.CSV"},
      {"C:STATS", "C:STATS.CSV"},
      {"..\\DIR.X\\STATS", "..\\DIR.X\\STATS.CSV"},
  };
  for (const auto& [stats, history] : cases) EXPECT_EQ(board::historyPathOf(stats), history);
}

struct DecisionCase {
  const char* name;
  std::vector<const char*> dates;  // the rows' dates, in file order
  platform::CalendarDate today;
  bool closesMonth;
  bool closesYear;
  int closedYear;
  int closedMonth;
};

board::History historyOfDates(const std::vector<const char*>& dates) {
  board::History history;
  for (const char* date : dates) {
    board::HistoryRow row;
    row.date = date;
    row.event = "run";
    history.rows.push_back(row);
  }
  return history;
}

TEST(RollOverDecision, FollowsTheLatestRowsMonth) {
  const DecisionCase cases[] = {
      {"SameMonthOnTheFirst", {"12-01-2026"}, {2026, 12, 1}, false, false, 0, 0},
      {"LaterMonthAnyDay", {"11-30-2026"}, {2026, 12, 17}, true, false, 2026, 11},
      {"MissedFirstOfJanuary", {"12-31-2026"}, {2027, 1, 2}, true, true, 2026, 12},
      {"MonthsMissed", {"10-03-2026"}, {2027, 3, 9}, true, true, 2026, 10},
      // The latest row counts, not the last: a clock that went back and
      // came forward again closes nothing twice.
      {"ClockGoneBack", {"12-05-2026", "11-28-2026"}, {2026, 11, 29}, false, false, 0, 0},
      {"ClockBackAgain", {"12-05-2026", "11-28-2026"}, {2026, 12, 6}, false, false, 0, 0},
      {"EmptyOnAnOrdinaryDay", {}, {2026, 12, 5}, false, false, 0, 0},
      {"EmptyOnTheFirst", {}, {2026, 12, 1}, true, false, 2026, 11},
      {"EmptyOnFirstOfJanuary", {}, {2027, 1, 1}, true, true, 2026, 12},
      {"UnreadableDatesAreNoRows", {"2026-12-05", "garbage"}, {2026, 12, 5}, false, false, 0, 0},
  };
  for (const DecisionCase& c : cases) {
    board::RollOverDecision d = board::decideRollOver(historyOfDates(c.dates), c.today);
    EXPECT_EQ(d.closesMonth, c.closesMonth) << c.name;
    EXPECT_EQ(d.closesYear, c.closesYear) << c.name;
    if (c.closesMonth) {
      EXPECT_EQ(d.closedYear, c.closedYear) << c.name;
      EXPECT_EQ(d.closedMonth, c.closedMonth) << c.name;
    }
  }
}

// A small history: a header with a column of a later version, and rows
// whose digests are "A" (loaded) to "B" (saved) and "B" to "C".
const std::string kHeader =
    "date,time,event,save_mode,closed,calls_month,calls_year_to_date,"
    "future_column,loaded_digest,saved_digest\r\n";
const std::string kFirst = "11-30-2026,t,run,D,,5,5,x,A,B\r\n";
const std::string kSecond =
    "12-01-2026,t,run,\"D, "
    "\"\"quoted\"\"\",,8,8,y,B,C\r\n12-01-2026,t,month_closed,D,2026-11,8,8,,B,C\r\n";

TEST(ReadHistory, LeavesOutWhatNeverCommittedAndKeepsTheRest) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string statsDigest;
    std::size_t rows;
    std::size_t standing;  // bytes
    bool cut;
  };
  const Case cases[] = {
      {"AllCommitted", kHeader + kFirst + kSecond, "C", 3, (kHeader + kFirst + kSecond).size(),
       false},
      {"LastRunNeverSaved", kHeader + kFirst + kSecond, "B", 1, (kHeader + kFirst).size(), true},
      {"TornLastRow", kHeader + kFirst + kSecond.substr(0, 40), "B", 1, (kHeader + kFirst).size(),
       true},
      {"TornAndNeverSaved", kHeader + kFirst + kSecond + "12-02-2026,t,ru", "B", 1,
       (kHeader + kFirst).size(), true},
      // tallyclear or a restore wrote the statistics file: the rows stand.
      {"FileWrittenByAnother", kHeader + kFirst + kSecond, "Z", 3,
       (kHeader + kFirst + kSecond).size(), false},
      {"HeaderOnly", kHeader, "Z", 0, kHeader.size(), false},
      // A short row finished by another program's line end is skipped.
      {"ShortRowInside", kHeader + "1,2\r\n" + kFirst, "B", 1,
       (kHeader + "1,2\r\n" + kFirst).size(), false},
  };
  for (const Case& c : cases) {
    board::History history = board::readHistory(c.bytes, c.statsDigest);
    EXPECT_EQ(history.rows.size(), c.rows) << c.name;
    EXPECT_EQ(history.standingBytes, c.standing) << c.name;
    EXPECT_EQ(history.cut, c.cut) << c.name;
  }
  board::History history = board::readHistory(kHeader + kFirst + kSecond, "C");
  ASSERT_EQ(history.rows.size(), 3u);
  EXPECT_EQ(history.rows[1].saveMode, "D, \"quoted\"");
  EXPECT_EQ(history.rows[2].closed, "2026-11");
  EXPECT_EQ(history.rows[1].figures.monthCount[board::kCallsSlot], 8);
  EXPECT_EQ(history.rows[0].fields[7], "x");  // the unknown column, kept as read
}

TEST(HistoryRow, IsWrittenInTheFilesColumnsAndReadsBack) {
  board::HistoryRow row;
  row.date = "12-01-2026";
  row.time = "2026-12-01T10:00:00+01:00";
  row.event = "run";
  row.saveMode = "D,\"x\"";
  row.figures.monthCount[board::kCallsSlot] = 0.25f;
  row.figures.yearToDateCount[board::kCallsSlot] = 16777216.0f;
  row.loadedDigest = board::statsDigest("old");
  row.savedDigest = board::statsDigest("new");
  board::History columns = board::readHistory(kHeader, "");
  std::string text = board::historyRowText(row, columns.columns);
  EXPECT_EQ(text, "12-01-2026,2026-12-01T10:00:00+01:00,run,\"D,\"\"x\"\"\",,0.25,16777216,," +
                      row.loadedDigest + "," + row.savedDigest + "\r\n");
  board::History back = board::readHistory(
      board::historyHeader() +
          board::historyRowText(row, board::readHistory(board::historyHeader(), "").columns),
      row.savedDigest);
  ASSERT_EQ(back.rows.size(), 1u);
  EXPECT_EQ(back.rows[0].saveMode, row.saveMode);
  EXPECT_EQ(back.rows[0].figures.monthCount, row.figures.monthCount);
  EXPECT_EQ(back.rows[0].figures.yearToDateCount, row.figures.yearToDateCount);
  EXPECT_EQ(board::unixSecondsOf(row.time), 1796115600);
  EXPECT_EQ(board::unixSecondsOf("2026-12-01T10:00:00-05:30"), 1796115600 + 3600 + 5 * 3600 + 1800);
  EXPECT_EQ(board::unixSecondsOf("2026-12-01 10:00:00"), std::nullopt);
  EXPECT_TRUE(board::beginsAsHistory(board::historyHeader()));
  EXPECT_FALSE(board::beginsAsHistory("calls,notes\r\n"));
  EXPECT_EQ(board::statsDigest(""), "cbf29ce484222325");
}

}  // namespace
