// The roll-over table run as processes, the date set by faketime for each
// run, with and without a history (tests/support/history_runs.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/history_runs.h"

namespace {

using testing_support::SaveRule;

bool haveFaketime() { return std::system("command -v faketime >/dev/null 2>&1") == 0; }

struct TableCase {
  const char* name;
  SaveRule rule;
  bool withHistory;
};

class HistoryTableUnderFaketime : public ::testing::TestWithParam<TableCase> {};

TEST_P(HistoryTableUnderFaketime, EveryRunSavesAndShowsWhatTheRulesGive) {
#ifdef LOGTALLY_SANITIZED
  GTEST_SKIP()
      << "faketime does not mix with AddressSanitizer; the library-level tests run the table";
#endif
  if (!haveFaketime()) GTEST_SKIP() << "faketime is not installed (Debian package faketime)";
  const TableCase& c = GetParam();
  testing_support::ScratchDirectory dir;
  testing_support::runHistoryTable(
      dir, c.rule, c.withHistory, [&](platform::CalendarDate date, std::string& said) {
        char when[64];
        std::snprintf(when, sizeof when, "TZ=Europe/Berlin faketime '%04d-%02d-%02d 23:30:00' ",
                      date.year, date.month, date.day);
        testing_support::ProgramRun run =
            testing_support::runIn(dir, when + std::string(LOGTALLY_BINARY));
        said = run.output;
        return run.status;
      });
}

INSTANTIATE_TEST_SUITE_P(Cases, HistoryTableUnderFaketime,
                         ::testing::Values(TableCase{"DailyWithHistory", SaveRule::Daily, true},
                                           TableCase{"DailyToday", SaveRule::Daily, false},
                                           TableCase{"MonthLogWithHistory", SaveRule::MonthLog,
                                                     true},
                                           TableCase{"MonthLogToday", SaveRule::MonthLog, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
