// The roll-over table run at library level, each run with its own test host
// on the date of the table; tests/history_process_posix_test.cc runs the
// same table as processes under faketime.
#include "tests/support/history_runs.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "analyzer/run.h"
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
                                     int status = analyzer::runLogtally(test.host);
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
