// The board lock, at library level: whole runs of both programs on a scratch
// board while the test holds the lock as another run would, runs whose lock
// calls fail through FaultInjectingCalls, and probes of the lock at the
// moments that matter (the last rename of a run, the key wait after a
// failure). The wait for another run is set through the host, never timed:
// a held lock is waited for 0 ms, a lock freed by the other run is one whose
// first try reports it taken.
#include "platform/board_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "logtally/progress_display.h"
#include "logtally/run.h"
#include "platform/failure.h"
#include "tallyclear/reset.h"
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
using testing_support::OtherRunsLock;
using testing_support::Program;
using testing_support::reportStart;
using testing_support::runProgram;
using testing_support::ScratchDirectory;
using testing_support::TestHost;

// The status row of the progress screen with text in its box.
std::string statusRow(std::string_view text) {
  std::string inside(text);
  inside.resize(60, ' ');
  return "   \xB3" + inside + "\xB3" + std::string(15, ' ');
}

// ---------------------------------------------------------------------------

struct HeldCase {
  const char* name;
  Program program;
  bool throughLink;  // the statistics file is a symbolic link into real/
};

void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.name; }

class HeldLock : public ::testing::TestWithParam<HeldCase> {};

// The lock file stands beside the file the save would replace, so holding
// it there stops a run that reaches that file through a link.
TEST_P(HeldLock, EndsTheRunWithPermissionDeniedAndChangesNothing) {
  const HeldCase& c = GetParam();
  ScratchDirectory dir;
  makeOldBoard(dir);
  std::string lockedDirectory = dir.path();
  if (c.throughLink) {
    dir.write("real/STATS.DAT", oldBoardStats());
    std::filesystem::remove(dir.pathOf("STATS.DAT"));
    std::filesystem::create_symlink("real/STATS.DAT", dir.pathOf("STATS.DAT"));
    lockedDirectory = dir.pathOf("real");
  }
  OtherRunsLock other(lockedDirectory);
  ASSERT_TRUE(other.held());
  // The listing it keeps has the other run's lock file, which that run made.
  TestHost test;
  testing_support::checkHeldBoardRefusesTheRun(
      c.program, dir, c.throughLink ? "real/STATS.DAT" : "STATS.DAT", test);
  if (c.program == Program::Logtally) {
    // The wait has ended: its text is gone from the box.
    EXPECT_EQ(test.screen.rowText(9), statusRow(""));
  } else {
    EXPECT_EQ(test.screen.rowText(3).substr(0, platform::kBoardWaitText.size()),
              platform::kBoardWaitText);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldLock,
                         ::testing::Values(HeldCase{"Logtally", Program::Logtally, false},
                                           HeldCase{"LogtallyThroughLink", Program::Logtally, true},
                                           HeldCase{"Tallyclear", Program::Tallyclear, false},
                                           HeldCase{"TallyclearThroughLink", Program::Tallyclear,
                                                    true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

// The file layer, with a look at the screen whenever a file is opened.
class WatchingCalls : public FaultInjectingCalls {
 public:
  std::function<void(const std::string& path)> onOpen;

  int open(const char* path, int flags, mode_t mode) override {
    if (onOpen) onOpen(path);
    return FaultInjectingCalls::open(path, flags, mode);
  }
};

// The other run lets go between the first try and the second.
TEST(BoardLock, AWaitThatEndsGivesBackTheScanStatusWithoutRemnant) {
  ScratchDirectory dir;
  makeOldBoard(dir);
  WatchingCalls calls;
  calls.failCall(Call::OfdLock, 1, EWOULDBLOCK);
  TestHost test({2026, 3, 5}, calls);
  std::string rowAtScan;
  calls.onOpen = [&](const std::string& path) {
    if (path.find("ACTIVITY.LOG") != std::string::npos) rowAtScan = test.screen.rowText(9);
  };
  EXPECT_EQ(logtally::runLogtally(test.host), 0) << test.screen.reportBytes();
  EXPECT_EQ(rowAtScan, statusRow(logtally::kScanningStatus));
  const std::vector<std::string>& messages = test.screen.messages;
  ASSERT_GE(messages.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(messages.begin(), messages.begin() + 5),
            (std::vector<std::string>{
                "TALLIVOX by Zarvoquint ", std::string(logtally::kScanningStatus),
                std::string(platform::kBoardWaitText), std::string(logtally::kScanningStatus),
                "Now Generating Bulletin"}));
  EXPECT_EQ(calls.count(Call::OfdLock), 2);
  EXPECT_NE(dir.read("STATS.DAT"), oldBoardStats());

  ScratchDirectory cleared;
  makeOldBoard(cleared);
  FaultInjectingCalls clearCalls;
  clearCalls.failCall(Call::OfdLock, 1, EWOULDBLOCK);
  TestHost clearing({2026, 3, 5}, clearCalls);
  EXPECT_EQ(tallyclear::runTallyclear(clearing.host), 0) << clearing.screen.reportBytes();
  EXPECT_EQ(
      clearing.screen.messages,
      (std::vector<std::string>{"TALLIVOX by Zarvoquint ", std::string(platform::kBoardWaitText)}));
  EXPECT_EQ(cleared.read("STATS.DAT").size(), 70u * 19u);
}

// ---------------------------------------------------------------------------

class LockHold : public ::testing::TestWithParam<testing_support::HoldCase> {};

TEST_P(LockHold, LastsUntilTheLastFileAndEndsBeforeTheKeyWait) {
  testing_support::checkLockHold(GetParam(), [](const ScratchDirectory& dir) {
    return testing_support::boardLockIsFree(dir.path());
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, LockHold, ::testing::ValuesIn(testing_support::kHoldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

struct LockCallCase {
  const char* name;
  platform::LockFileUse use;
  Call call;
  int nth;  // the lock file's first open finds it missing, the second makes it
  int error;
  bool persistent;
  int waitMs;
  std::optional<ErrorMessage> failure;
  bool held;
  std::string shown;  // "+" when the wait began, "-" when it ended
};

std::size_t openDescriptors() {
  return static_cast<std::size_t>(std::distance(
      std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// How each failure of a lock call ends: taken after a wait, given up, "Too
// many files", "Permission denied" for a lock file that is there but not
// this run's to write, or a run without the lock. A reader that must never
// make the lock file goes on without it wherever it cannot be had. Every
// descriptor is let go.
TEST(BoardLock, EachFailureOfALockCallHasItsOutcome) {
  using platform::LockFileUse;
  const LockFileUse create = LockFileUse::CreateIfMissing;
  const LockFileUse reader = LockFileUse::ExistingOnly;
  const LockCallCase cases[] = {
      {"no handle free", create, Call::Open, 1, EMFILE, true, 0, ErrorMessage::TooManyFiles, false,
       ""},
      {"no handle free in the system", create, Call::Open, 1, ENFILE, true, 0,
       ErrorMessage::TooManyFiles, false, ""},
      {"a lock file this run may not write", create, Call::Open, 1, EACCES, true, 0,
       ErrorMessage::PermissionDenied, false, ""},
      {"a lock file that is a link", create, Call::Open, 1, ELOOP, true, 0,
       ErrorMessage::PermissionDenied, false, ""},
      {"a directory that takes no new names", create, Call::Open, 2, EACCES, true, 0, std::nullopt,
       false, ""},
      {"no handle free to make it", create, Call::Open, 2, EMFILE, true, 0,
       ErrorMessage::TooManyFiles, false, ""},
      {"no locks left", create, Call::OfdLock, 1, ENOLCK, true, 0, std::nullopt, false, ""},
      {"a file system without locks", create, Call::OfdLock, 1, EINVAL, true, 0, std::nullopt,
       false, ""},
      {"taken, then let go", create, Call::OfdLock, 1, EWOULDBLOCK, false, 60'000, std::nullopt,
       true, "+-"},
      {"taken under a read lock, then let go", create, Call::OfdLock, 1, EACCES, false, 60'000,
       std::nullopt, true, "+-"},
      {"taken throughout", create, Call::OfdLock, 1, EWOULDBLOCK, true, 0,
       ErrorMessage::PermissionDenied, false, "+-"},
      {"a reader, the lock file not writable", reader, Call::Open, 1, EACCES, true, 0, std::nullopt,
       false, ""},
      {"a reader, taken throughout", reader, Call::OfdLock, 1, EWOULDBLOCK, true, 0,
       ErrorMessage::PermissionDenied, false, "+-"},
      {"a reader, taken, then let go", reader, Call::OfdLock, 1, EWOULDBLOCK, false, 60'000,
       std::nullopt, true, "+-"},
  };
  for (const LockCallCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.write("STATS.DAT", oldBoardStats());
    // A reader finds the lock file a run has made before.
    if (c.use == reader) testing_support::boardLockIsFree(dir.path());
    std::size_t descriptors = openDescriptors();
    FaultInjectingCalls calls;
    calls.pretendUserId(1000);
    calls.failCall(c.call, c.nth, c.error, c.persistent);
    std::string shown;
    std::optional<ErrorMessage> failure;
    bool held = false;
    bool heldAgainstOthers = false;
    try {
      platform::BoardLock lock = platform::lockBoard(
          calls, dir.path() + "\\stats.dat", std::chrono::milliseconds(c.waitMs),
          [&](bool waiting) { shown += waiting ? "+" : "-"; }, c.use);
      held = lock.held();
      heldAgainstOthers = !testing_support::boardLockIsFree(dir.path());
    } catch (const platform::Failure& f) {
      failure = f.message;
    }
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(held, c.held);
    EXPECT_EQ(heldAgainstOthers, c.held);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_TRUE(testing_support::boardLockIsFree(dir.path()));
  }
}

// A reader that must leave the board as it is never makes the lock file.
TEST(BoardLock, AReaderMakesNoLockFile) {
  ScratchDirectory dir;
  dir.write("STATS.DAT", oldBoardStats());
  std::string listing = dir.listing();
  platform::BoardLock lock = platform::lockBoard(
      platform::hostSystemCalls(), dir.path() + "\\STATS.DAT", std::chrono::milliseconds(0),
      [](bool) {}, platform::LockFileUse::ExistingOnly);
  EXPECT_FALSE(lock.held());
  EXPECT_EQ(dir.listing(), listing);
}

// ---------------------------------------------------------------------------

class Leftovers : public ::testing::TestWithParam<testing_support::LeftoverCase> {};

TEST_P(Leftovers, OnlyMarkedTemporariesOfOwnTargetsGoOnlyUnderTheLock) {
  testing_support::LeftBehind left;
  left.stats = {".STATS.DAT.logtally-Ab12Cd", ".STATS.DAT.logtally-000000"};
  left.bulletin = {"PUB/.BULLETIN.BBS.logtally-x9Y8z7"};
  left.nearMisses = {
      ".STATS.DAT.backup",
      ".STATS.DAT.logtally-Ab12C",    // one random character short
      ".STATS.DAT.logtally-Ab12Cde",  // one too many
      ".STATS.DAT.logtally-Ab_2Cd",   // not what mkstemp fills in
      "STATS.DAT.logtally-Ab12Cd",    // not hidden
      ".STATS.DAT.LOGTALLY-Ab12Cd",
      ".ACTIVITY.LOG.logtally-Ab12Cd",   // the log is never written
      ".BULLETIN.BBS.logtally-x9Y8z7",   // not beside the bulletin
      "PUB/.STATS.DAT.logtally-Ab12Cd",  // not beside the statistics file
  };
  left.others = {".STATS.DAT.logtally-Dir123", ".STATS.DAT.logtally-Lnk123"};
  left.makeOthers = [](const ScratchDirectory& dir) {
    std::filesystem::create_directory(dir.pathOf(".STATS.DAT.logtally-Dir123"));
    std::filesystem::create_symlink("nowhere", dir.pathOf(".STATS.DAT.logtally-Lnk123"));
  };
  testing_support::checkLeftovers(GetParam(), left, [](FaultInjectingCalls& calls) {
    calls.failCall(Call::OfdLock, 1, ENOLCK, true);
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, Leftovers, ::testing::ValuesIn(testing_support::kLeftoverCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A temporary that a live run holds (its flock taken) survives the cleanup,
// even where it carries the name of one of this board's temporaries: a
// second board's bulletin in the same directory, or this board's own name.
TEST(BoardLock, ATemporaryHeldByAnotherRunSurvivesTheCleanup) {
  ScratchDirectory dir;
  dir.write("STATCFG.ZOV", dosLines({"Harbor", "spare", "0", "STATS.DAT", "PUB\\BULLETIN.BBS", "D",
                                     "ACTIVITY.LOG"}));
  dir.write("STATS.DAT", oldBoardStats());
  dir.write("PUB/BULLETIN.BBS", kOldBulletin);
  dir.write("ACTIVITY.LOG", dosLines({"14 [1] - DROP"}));
  const std::string live[] = {"PUB/.BULLETIN.BBS.logtally-Live01", ".STATS.DAT.logtally-Live02"};
  const std::string dead = "PUB/.BULLETIN.BBS.logtally-Dead01";
  std::vector<int> held;
  for (const std::string& name : live) {
    dir.write(name, "live\r\n");
    int fd = ::open(dir.pathOf(name).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    held.push_back(fd);
  }
  dir.write(dead, "left\r\n");
  TestHost test({2026, 3, 5});
  EXPECT_EQ(logtally::runLogtally(test.host), 0) << test.screen.reportBytes();
  for (const std::string& name : live) EXPECT_EQ(dir.read(name), "live\r\n") << name;
  EXPECT_FALSE(std::filesystem::exists(dir.pathOf(dead)));
  for (int fd : held) ::close(fd);
}

}  // namespace
