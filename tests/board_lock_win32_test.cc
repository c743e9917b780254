// The board lock on Windows, at library level: whole runs of both programs
// on a scratch board while another thread holds the named mutex as another
// run would (a mutex a thread holds, the same thread may take again), runs
// whose lock calls fail through FaultInjectingCalls, and probes of the lock
// at the moments that matter. The wait for another run is set through the
// host; a run that must wait for a lock that is let go meets it released at
// its first real wait, so nothing is timed.
#include "platform/board_lock_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "analyzer/progress_display.h"
#include "analyzer/run.h"
#include "platform/board_lock.h"
#include "platform/failure.h"
#include "reset/reset.h"
#include "tests/support/board_lock_runs.h"
#include "tests/support/fault_injection.h"
#include "tests/support/programs.h"
#include "tests/support/test_support.h"

namespace {

using platform::ErrorMessage;
using testing_support::Call;
using testing_support::dosLines;
using testing_support::FaultInjectingCalls;
using testing_support::kOldBulletin;
using testing_support::makeOldBoard;
using testing_support::oldBoardStats;
using testing_support::Program;
using testing_support::reportStart;
using testing_support::runProgram;
using testing_support::ScratchDirectory;
using testing_support::TestHost;

std::wstring lockName(const std::string& statsPath = "STATS.DAT") {
  return platform::boardLockName(platform::hostSystemCalls(), statsPath);
}

// The board lock held as another run holds it: by a thread of its own, from
// the constructor until release().
class OtherRunsLock {
 public:
  explicit OtherRunsLock(const std::wstring& name, bool giveBack = true) {
    thread_ = std::thread([this, name, giveBack] {
      HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
      DWORD waited = mutex != nullptr ? ::WaitForSingleObject(mutex, 0) : WAIT_FAILED;
      std::unique_lock<std::mutex> lock(guard_);
      held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
      ready_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return letGo_; });
      if (held_ && giveBack) ::ReleaseMutex(mutex);
      if (mutex != nullptr) ::CloseHandle(mutex);
      held_ = false;
    });
    std::unique_lock<std::mutex> lock(guard_);
    changed_.wait(lock, [this] { return ready_; });
  }
  ~OtherRunsLock() { release(); }
  OtherRunsLock(const OtherRunsLock&) = delete;
  OtherRunsLock& operator=(const OtherRunsLock&) = delete;

  bool held() {
    std::lock_guard<std::mutex> lock(guard_);
    return held_;
  }
  // Lets go and waits until the other run's thread has ended.
  void release() {
    {
      std::lock_guard<std::mutex> lock(guard_);
      letGo_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::mutex guard_;
  std::condition_variable changed_;
  bool ready_ = false;
  bool held_ = false;
  bool letGo_ = false;
  std::thread thread_;
};

// True when another run could take the board lock now.
bool boardLockIsFree(const std::wstring& name) {
  OtherRunsLock probe(name);
  return probe.held();
}

class HeldLock : public ::testing::TestWithParam<Program> {};

TEST_P(HeldLock, EndsTheRunWithPermissionDeniedAndChangesNothing) {
  Program program = GetParam();
  ScratchDirectory dir;
  makeOldBoard(dir);
  std::string listing = dir.listing();
  OtherRunsLock other(lockName());
  ASSERT_TRUE(other.held());

  TestHost test;
  test.host.boardLockWait = std::chrono::milliseconds(0);
  EXPECT_EQ(runProgram(program, test.host), 1);

  std::string report = test.screen.reportBytes();
  EXPECT_EQ(report.substr(0, reportStart(ErrorMessage::PermissionDenied, 1100).size()),
            reportStart(ErrorMessage::PermissionDenied, 1100))
      << report;
  std::vector<std::string> expected = {"TALLIVOX by Zarvoquint "};
  if (program == Program::Logtally) expected.emplace_back(analyzer::kScanningStatus);
  expected.emplace_back(platform::kBoardWaitText);
  EXPECT_EQ(test.screen.messages, expected);
  EXPECT_EQ(dir.read("STATS.DAT"), oldBoardStats());
  EXPECT_EQ(dir.read("BULLETIN.BBS"), kOldBulletin);
  EXPECT_EQ(dir.listing(), listing);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldLock, ::testing::Values(Program::Logtally, Program::Tallyclear),
                         [](const auto& info) {
                           return std::string(info.param == Program::Logtally ? "Logtally"
                                                                              : "Tallyclear");
                         });

TEST(BoardLockOnWindows, AWaitThatEndsGoesOnWithTheRun) {
  ScratchDirectory dir;
  makeOldBoard(dir);
  OtherRunsLock other(lockName());
  ASSERT_TRUE(other.held());
  FaultInjectingCalls calls;
  // The first try finds the board taken; the other run lets go before the
  // first real wait.
  calls.onWait = [&] {
    if (calls.count(Call::Wait) == 2) other.release();
  };
  TestHost test({2026, 3, 5}, calls);
  EXPECT_EQ(analyzer::runLogtally(test.host), 0) << test.screen.reportBytes();
  const std::vector<std::string>& messages = test.screen.messages;
  ASSERT_GE(messages.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(messages.begin(), messages.begin() + 5),
            (std::vector<std::string>{
                "TALLIVOX by Zarvoquint ", std::string(analyzer::kScanningStatus),
                std::string(platform::kBoardWaitText), std::string(analyzer::kScanningStatus),
                "Now Generating Bulletin"}));
  EXPECT_NE(dir.read("STATS.DAT"), oldBoardStats());
  EXPECT_TRUE(boardLockIsFree(lockName()));
}

TEST(BoardLockOnWindows, EverySpellingOfOnePathIsOneLock) {
  ScratchDirectory dir;
  std::filesystem::create_directory(dir.pathOf("SUB"));
  std::string absolute = dir.path() + "\\STATS.DAT";
  std::string forward = absolute;
  for (char& c : forward) c = c == '\\' ? '/' : c;
  std::wstring name = lockName("STATS.DAT");
  EXPECT_EQ(name.rfind(L"Global\\logtally-board-", 0), 0u);
  for (const std::string& spelling :
       {std::string("stats.dat"), absolute, forward, std::string("SUB\\..\\Stats.Dat"),
        absolute.substr(0, 2) + "STATS.DAT"}) {
    EXPECT_EQ(lockName(spelling), name) << spelling;
  }
  for (const std::string& other : {std::string("STATS.BAK"), std::string("SUB\\STATS.DAT")}) {
    EXPECT_NE(lockName(other), name) << other;
  }
}

// A run that died holding the board leaves the mutex abandoned: the next run
// takes it and holds it as its own.
TEST(BoardLockOnWindows, ALockLeftByARunThatDiedIsTaken) {
  ScratchDirectory dir;
  makeOldBoard(dir);
  const std::wstring name = lockName();
  // Kept open, so that the mutex outlives the thread that abandons it.
  HANDLE kept = ::CreateMutexW(nullptr, FALSE, name.c_str());
  ASSERT_NE(kept, nullptr);
  OtherRunsLock dead(name, false);
  ASSERT_TRUE(dead.held());
  dead.release();
  FaultInjectingCalls calls;
  std::vector<bool> freeAtMove;
  calls.onReplace = [&] { freeAtMove.push_back(boardLockIsFree(name)); };
  TestHost test({2026, 3, 5}, calls);
  test.host.boardLockWait = std::chrono::milliseconds(0);
  EXPECT_EQ(analyzer::runLogtally(test.host), 0) << test.screen.reportBytes();
  for (const std::string& message : test.screen.messages) {
    EXPECT_NE(message, platform::kBoardWaitText);
  }
  EXPECT_EQ(freeAtMove, std::vector<bool>(2, false));
  EXPECT_TRUE(boardLockIsFree(name)) << "the run did not give the lock back";
  ::CloseHandle(kept);
  EXPECT_NE(dir.read("STATS.DAT"), oldBoardStats());
}

class LockHold : public ::testing::TestWithParam<testing_support::HoldCase> {};

TEST_P(LockHold, LastsUntilTheLastFileAndEndsBeforeTheKeyWait) {
  // The board's directory is the current one while the check runs.
  testing_support::checkLockHold(
      GetParam(), [](const ScratchDirectory&) { return boardLockIsFree(lockName()); });
}

INSTANTIATE_TEST_SUITE_P(Cases, LockHold, ::testing::ValuesIn(testing_support::kHoldCases),
                         [](const auto& info) { return std::string(info.param.name); });

class Leftovers : public ::testing::TestWithParam<testing_support::LeftoverCase> {};

TEST_P(Leftovers, OnlyMarkedTemporariesOfOwnTargetsGoOnlyUnderTheLock) {
  testing_support::LeftBehind left;
  left.stats = {".STATS.DAT.logtally-AB12CD", ".STATS.DAT.logtally-000000"};
  left.bulletin = {"PUB/.BULLETIN.BBS.logtally-X9Y8Z7"};
  left.nearMisses = {
      ".STATS.DAT.backup",
      ".STATS.DAT.logtally-AB12C",       // one random character short
      ".STATS.DAT.logtally-AB12CDE",     // one too many
      ".STATS.DAT.logtally-AB_2CD",      // not what a run fills in
      "STATS.DAT.logtally-AB12CD",       // no leading dot
      ".ACTIVITY.LOG.logtally-AB12CD",   // the log is never written
      ".BULLETIN.BBS.logtally-X9Y8Z7",   // not beside the bulletin
      "PUB/.STATS.DAT.logtally-AB12CD",  // not beside the statistics file
  };
  left.others = {".STATS.DAT.logtally-DIR123"};
  left.makeOthers = [](const ScratchDirectory& dir) {
    std::filesystem::create_directory(dir.pathOf(".STATS.DAT.logtally-DIR123"));
  };
  testing_support::checkLeftovers(GetParam(), left, [](FaultInjectingCalls& calls) {
    calls.failCall(Call::MutexCreate, 1, ERROR_ACCESS_DENIED, true);
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, Leftovers, ::testing::ValuesIn(testing_support::kLeftoverCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
