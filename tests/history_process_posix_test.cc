// The roll-over table run as processes, the date set by faketime for each
// run, with and without a history (tests/support/history_runs.h).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "board/history.h"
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

struct BoardFiles {
  std::string stats;
  std::string history;
  bool operator==(const BoardFiles&) const = default;
};

BoardFiles filesOf(const testing_support::ScratchDirectory& dir) {
  return {dir.read("STATS.DAT"), dir.read("STATS.CSV")};
}

// What every reader takes from the files.
BoardFiles committed(const BoardFiles& files) {
  board::History history = board::readHistory(files.history, board::statsDigest(files.stats));
  return {files.stats, files.history.substr(0, history.standingBytes)};
}

void makeKillBoard(const testing_support::ScratchDirectory& dir, const BoardFiles& files) {
  dir.write("STATCFG.ZOV", testing_support::dosLines({"Harbor", "spare", "0", "STATS.DAT",
                                                      "BULLETIN.BBS", "D", "ACTIVITY.LOG"}));
  dir.write("STATS.DAT", files.stats);
  dir.write("STATS.CSV", files.history);
  // Long enough that a run takes a while to reach its save.
  dir.write("ACTIVITY.LOG", testing_support::callLines(200000));
}

const char* const kRunA = "2026-12-01 10:00:00";  // closes November
const char* const kRunB = "2026-12-02 10:00:00";

// logtally in dir on date, killed with SIGKILL after delay unless it ends
// first; true where it ended by itself.
bool runKilledAfter(const testing_support::ScratchDirectory& dir, const char* date,
                    std::chrono::microseconds delay) {
  pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::string command = std::string("exec faketime -f '") + date + "' " + LOGTALLY_BINARY;
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setpgid(child, child);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + delay;
  do {
    if (::waitpid(child, &status, WNOHANG) == child)
      return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  } while (std::chrono::steady_clock::now() < deadline);
  ::kill(-child, SIGKILL);
  ::waitpid(child, &status, 0);
  // The faketime command, killed too, leaves its semaphore and shared memory
  // behind under its process number, and a later faketime that gets the
  // same number would fail to start.
  const std::string number = std::to_string(child);
  ::sem_unlink(("/faketime_sem_" + number).c_str());
  ::shm_unlink(("/faketime_shm_" + number).c_str());
  return WIFEXITED(status);
}

// A run killed at a moment anywhere from its start to its end leaves a
// board that readers see as before or after it, and the next run saves it
// byte for byte as after a clean run from that board.
TEST(HistoryKilledRuns, LeaveABoardTheNextRunGetsRight) {
#ifdef LOGTALLY_SANITIZED
  GTEST_SKIP() << "faketime does not mix with AddressSanitizer; the library-level tests stop runs "
                  "between their writes";
#endif
  if (!haveFaketime()) GTEST_SKIP() << "faketime is not installed (Debian package faketime)";
  BoardFiles before, afterA, bWithoutA, bAfterA;
  {
    testing_support::ScratchDirectory dir;
    makeKillBoard(dir, {testing_support::boardStatsWith({0, 0}), board::historyHeader()});
    ASSERT_TRUE(runKilledAfter(dir, "2026-11-30 10:00:00", std::chrono::seconds(60)));
    before = filesOf(dir);
    ASSERT_TRUE(runKilledAfter(dir, kRunA, std::chrono::seconds(60)));
    afterA = filesOf(dir);
    ASSERT_TRUE(runKilledAfter(dir, kRunB, std::chrono::seconds(60)));
    bAfterA = filesOf(dir);
  }
  {
    testing_support::ScratchDirectory dir;
    makeKillBoard(dir, before);
    ASSERT_TRUE(runKilledAfter(dir, kRunB, std::chrono::seconds(60)));
    bWithoutA = filesOf(dir);
  }
  ASSERT_FALSE(committed(before) == committed(afterA));
  int killed = 0;
  bool ended = false;
  for (std::chrono::microseconds delay{0}; !ended && killed < 400;
       delay += delay / 8 + std::chrono::microseconds(500)) {
    SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " us");
    testing_support::ScratchDirectory dir;
    makeKillBoard(dir, before);
    ended = runKilledAfter(dir, kRunA, delay);
    killed += ended ? 0 : 1;
    BoardFiles left = filesOf(dir);
    const bool aCommitted = committed(left) == committed(afterA);
    ASSERT_TRUE(aCommitted || committed(left) == committed(before));
    ASSERT_TRUE(runKilledAfter(dir, kRunB, std::chrono::seconds(60)));
    EXPECT_TRUE(filesOf(dir) == (aCommitted ? bAfterA : bWithoutA));
    // What the killed run left, the next one removed.
    EXPECT_EQ(dir.listing(),
              testing_support::withLockFile("ACTIVITY.LOG\nBULLETIN.BBS\nSTATCFG.ZOV\n"
                                            "STATS.CSV\nSTATS.DAT\n"));
  }
  EXPECT_TRUE(ended) << "no run got to its end";
  EXPECT_GT(killed, 5);
}

}  // namespace
