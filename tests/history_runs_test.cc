// The roll-over table run at library level, each run with its own test host
// on the date of the table; tests/history_process_posix_test.cc runs the
// same table as processes under faketime.
#include "tests/support/history_runs.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "logtally/run.h"
#include "tallystats/history.h"
#include "textio/text_ops.h"

namespace {

using testing_support::SaveRule;

struct TableCase {
  const char* name;
  SaveRule rule;
  bool withHistory;
};

class HistoryTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(HistoryTable, EveryRunSavesAndShowsWhatTheRulesGive) {
  const TableCase& c = GetParam();
  testing_support::ScratchDirectory dir;
  testing_support::runHistoryTable(dir, c.rule, c.withHistory,
                                   [](platform::CalendarDate date, std::string& said) {
                                     testing_support::TestHost test(date);
                                     int status = logtally::runLogtally(test.host);
                                     for (const std::string& message : test.screen.messages)
                                       said += message + "\n";
                                     for (const std::string& warning : test.warnings)
                                       said += warning;
                                     said += test.screen.reportBytes();
                                     return status;
                                   });
}

INSTANTIATE_TEST_SUITE_P(Cases, HistoryTable,
                         ::testing::Values(TableCase{"DailyWithHistory", SaveRule::Daily, true},
                                           TableCase{"DailyToday", SaveRule::Daily, false},
                                           TableCase{"MonthLogWithHistory", SaveRule::MonthLog,
                                                     true},
                                           TableCase{"MonthLogToday", SaveRule::MonthLog, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A clock gone back: the run dated before the history's latest row closes
// nothing and its row is kept; the month closes once the clock has passed
// the latest row's month, not at the first run after the clock came back.
TEST(HistoryClock, ARunBeforeTheLatestRowClosesNothingAndIsKept) {
  testing_support::ScratchDirectory dir;
  dir.write("STATCFG.ZOV", testing_support::dosLines({"Harbor", "spare", "0", "STATS.DAT",
                                                      "BULLETIN.BBS", "D", "ACTIVITY.LOG"}));
  dir.write("STATS.DAT", testing_support::boardStatsWith({0, 0}));
  dir.write("STATS.CSV", board::historyHeader());
  struct Step {
    platform::CalendarDate date;
    testing_support::Pair stats;  // after the run, 2 calls each
    std::vector<std::string> events;
  };
  const Step steps[] = {
      {{2026, 12, 5}, {2, 0}, {"run"}},
      {{2026, 11, 28}, {4, 0}, {"run"}},  // gone back: counted, nothing closed
      {{2026, 12, 6}, {6, 0}, {"run"}},   // back in the latest row's month
      {{2027, 1, 2}, {0, 0}, {"run", "month_closed", "year_closed"}},
  };
  std::vector<std::string> events;
  for (const Step& step : steps) {
    SCOPED_TRACE(textio::dateText(step.date));
    dir.write("ACTIVITY.LOG", testing_support::callLines(2));
    testing_support::TestHost test(step.date);
    ASSERT_EQ(logtally::runLogtally(test.host), 0) << test.screen.reportBytes();
    EXPECT_EQ(dir.read("STATS.DAT"), testing_support::boardStatsWith(step.stats));
    events.insert(events.end(), step.events.begin(), step.events.end());
    board::History history =
        board::readHistory(dir.read("STATS.CSV"), board::statsDigest(dir.read("STATS.DAT")));
    std::vector<std::string> written;
    for (const board::HistoryRow& row : history.rows) written.push_back(row.event);
    EXPECT_EQ(written, events);
  }
}

}  // namespace
