// A board run through a month end and a year end, with and without a
// history: the runs of the hand-worked roll-over table, each over a log of
// hand-counted calls, for save mode "D" (a fresh log for every run) and for
// another save mode over a log that holds the month (started afresh after
// the run that closes a month, as the board's batch file in
// docs/linux-service.md does). Every call
// of a log is one line "14 ] - Wed 9600 bps", which counts in slot 3 (9600
// bps), slot 25 (the call total), slot 29 (Wednesday) and slot 49 (14:00),
// so the statistics file after a run is those four slots' pair and zeros.
// The pairs are worked out by hand from the rules, not by running anything.
// Shared by the library-level runs and the runs under faketime.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "board/history.h"
#include "board/slots.h"
#include "tests/support/test_support.h"
#include "textio/text_ops.h"

namespace testing_support {

struct Pair {
  long month;
  long yearToDate;
};

struct HistoryRunRow {
  platform::CalendarDate date;
  long calls;                       // k: the calls since the run before
  Pair statsDaily;                  // "D", the statistics file after the run, with a history
  Pair statsDailyToday;             // the same without a history, by today's rule
  Pair statsMonthLog;               // another mode over the month's log, with a history
  Pair statsMonthLogToday;          // the same without a history
  Pair bulletin;                    // what the bulletin shows with a history, both modes
  Pair bulletinDailyToday;          // "D" without a history
  Pair bulletinMonthLogToday;       // the other mode without a history
  std::vector<std::string> closed;  // what the run's rows after its "run" row close
};

// The runs. On 2 January nothing ran on the 1st, nor on 1 February before
// 3 February.
inline const std::vector<HistoryRunRow>& historyRunTable() {
  static const std::vector<HistoryRunRow> table{
      {{2026, 11, 30}, 5, {5, 0}, {5, 0}, {0, 0}, {0, 0}, {5, 5}, {5, 5}, {5, 5}, {}},
      {{2026, 12, 1}, 3, {0, 8}, {0, 8}, {0, 8}, {0, 8}, {8, 8}, {8, 8}, {8, 8}, {"2026-11"}},
      {{2026, 12, 1}, 1, {1, 8}, {0, 9}, {0, 8}, {0, 9}, {1, 9}, {1, 9}, {1, 9}, {}},
      {{2026, 12, 2}, 2, {3, 8}, {2, 9}, {0, 8}, {0, 9}, {3, 11}, {2, 11}, {3, 12}, {}},
      {{2026, 12, 31}, 4, {7, 8}, {6, 9}, {0, 8}, {0, 9}, {7, 15}, {6, 15}, {7, 16}, {}},
      {{2027, 1, 2},
       2,
       {0, 0},
       {8, 9},
       {0, 0},
       {0, 9},
       {9, 17},
       {8, 17},
       {9, 18},
       {"2026-12", "2026"}},
      {{2027, 1, 15}, 3, {3, 0}, {11, 9}, {0, 0}, {0, 9}, {3, 3}, {11, 20}, {3, 12}, {}},
      {{2027, 2, 3}, 1, {0, 4}, {12, 9}, {0, 4}, {0, 9}, {4, 4}, {12, 21}, {4, 13}, {"2027-01"}},
  };
  return table;
}

inline std::string callLines(long calls) {
  std::string log;
  for (long i = 0; i < calls; ++i) log += "14 ] - Wed 9600 bps\r\n";
  return log;
}

inline std::string boardStatsWith(Pair pair) {
  std::string file;
  for (int slot = 1; slot <= 70; ++slot) {
    bool counted = slot == 3 || slot == board::kCallsSlot || slot == 29 || slot == 49;
    file += counted ? statsLine(pair.month, pair.yearToDate) : statsLine(0, 0);
  }
  return file;
}

// The two figures of the summary page's "Calls" row.
inline Pair bulletinCalls(const std::string& bulletin) {
  const std::string label = "Calls            @0A@";
  std::size_t at = bulletin.find(label);
  if (at == std::string::npos) return {-1, -1};
  std::size_t month = at + label.size();
  std::size_t year = bulletin.find("@0D@", month) + 4;
  return {std::stol(bulletin.substr(month, year - 4 - month)), std::stol(bulletin.substr(year))};
}

enum class SaveRule { Daily, MonthLog };

// One run of logtally on the board in the current directory at date; its
// exit status, and what it said.
using HistoryRunner = std::function<int(platform::CalendarDate, std::string& said)>;

// Runs the table on dir (a board whose STATS.DAT is cleared), checking the
// statistics file, the bulletin and the history after every run.
inline void runHistoryTable(const ScratchDirectory& dir, SaveRule rule, bool withHistory,
                            const HistoryRunner& run) {
  dir.write("STATCFG.ZOV", dosLines({"Harbor", "spare", "0", "STATS.DAT", "BULLETIN.BBS",
                                     rule == SaveRule::Daily ? "D" : "M", "ACTIVITY.LOG"}));
  dir.write("STATS.DAT", boardStatsWith({0, 0}));
  if (withHistory) dir.write("STATS.CSV", board::historyHeader());
  long logCalls = 0;
  std::vector<std::string> events;
  for (const HistoryRunRow& row : historyRunTable()) {
    SCOPED_TRACE(textio::dateText(row.date));
    logCalls = rule == SaveRule::Daily ? row.calls : logCalls + row.calls;
    dir.write("ACTIVITY.LOG", callLines(logCalls));
    std::string said;
    ASSERT_EQ(run(row.date, said), 0) << said;
    const bool rolled = withHistory ? !row.closed.empty() : row.date.day == 1;
    EXPECT_EQ(said.find("Saving Monthly Statistic Data") != std::string::npos, rolled) << said;

    Pair stats = rule == SaveRule::Daily
                     ? (withHistory ? row.statsDaily : row.statsDailyToday)
                     : (withHistory ? row.statsMonthLog : row.statsMonthLogToday);
    Pair shown = withHistory               ? row.bulletin
                 : rule == SaveRule::Daily ? row.bulletinDailyToday
                                           : row.bulletinMonthLogToday;
    EXPECT_EQ(dir.read("STATS.DAT"), boardStatsWith(stats));
    Pair bulletin = bulletinCalls(dir.read("BULLETIN.BBS"));
    EXPECT_EQ(bulletin.month, shown.month);
    EXPECT_EQ(bulletin.yearToDate, shown.yearToDate);
    // The month's log starts afresh after the run that closes the month.
    if (rule == SaveRule::MonthLog && !row.closed.empty()) logCalls = 0;
    if (!withHistory) {
      EXPECT_FALSE(dir.exists("STATS.CSV"));
      continue;
    }
    // The month closed holds the run's figures: the calls of the closing
    // run count in the month it closes.
    events.push_back("run");
    for (const std::string& closed : row.closed)
      events.push_back(closed.size() == 4 ? "year_closed" : "month_closed");
    board::History history =
        board::readHistory(dir.read("STATS.CSV"), board::statsDigest(dir.read("STATS.DAT")));
    EXPECT_FALSE(history.cut);
    ASSERT_EQ(history.rows.size(), events.size());
    std::size_t first = events.size() - 1 - row.closed.size();
    for (std::size_t i = first; i < events.size(); ++i) {
      const board::HistoryRow& written = history.rows[i];
      EXPECT_EQ(written.event, events[i]);
      EXPECT_EQ(written.closed, i == first ? "" : row.closed[i - first - 1]);
      EXPECT_EQ(written.date, textio::dateText(row.date));
      char isoDate[16];
      std::snprintf(isoDate, sizeof isoDate, "%04d-%02d-%02dT", row.date.year, row.date.month,
                    row.date.day);
      EXPECT_EQ(written.time.substr(0, 11), isoDate) << written.time;
      EXPECT_EQ(written.time.size(), 25u) << written.time;
      EXPECT_EQ(written.saveMode, rule == SaveRule::Daily ? "D" : "M");
      EXPECT_EQ(written.figures.monthCount[board::kCallsSlot], shown.month);
      EXPECT_EQ(written.figures.yearToDateCount[board::kCallsSlot], shown.yearToDate);
    }
  }
}

}  // namespace testing_support
