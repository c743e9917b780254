// The board lock on Windows, at library level: whole runs of both programs
// on a scratch board while another handle holds the lock file as another
// run would (LockFileEx locks belong to a handle, so another handle of this
// process is refused as another process is), runs whose lock calls fail
// through FaultInjectingCalls, and probes of the lock at the moments that
// matter. The wait for another run is set through the host; a run that must
// wait for a lock that is let go meets it released at its second try, so
// nothing is timed.
#include "platform/board_lock_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "logtally/progress_display.h"
#include "logtally/run.h"
#include "platform/board_lock.h"
#include "platform/failure.h"
#include "platform/files_win32.h"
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
using testing_support::Program;
using testing_support::reportStart;
using testing_support::runProgram;
using testing_support::ScratchDirectory;
using testing_support::TestHost;

std::wstring lockPath(const std::string& statsPath = "STATS.DAT") {
  return platform::boardLockPath(platform::hostSystemCalls(), statsPath);
}

// How another party holds the board.
enum class Holder {
  Run,          // another run: the lock of byte 0
  SharingNone,  // one who opened the lock file sharing nothing
};

// The board lock held as another holds it, from the constructor until release().
class OtherRunsLock {
 public:
  explicit OtherRunsLock(const std::wstring& path, Holder holder = Holder::Run) {
    bool sharing = holder == Holder::Run;
    file_ = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                          sharing ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_HIDDEN, nullptr);
    OVERLAPPED at{};
    held_ = file_ != INVALID_HANDLE_VALUE &&
            (!sharing || ::LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                                      1, 0, &at));
  }
  ~OtherRunsLock() { release(); }
  OtherRunsLock(const OtherRunsLock&) = delete;
  OtherRunsLock& operator=(const OtherRunsLock&) = delete;

  bool held() const { return held_; }
  void release() {
    if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    held_ = false;
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  bool held_ = false;
};

// True when another run could take the board lock now; no lock file is made.
bool boardLockIsFree(const std::wstring& path) {
  if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
  OtherRunsLock probe(path);
  return probe.held();
}

struct HeldCase {
  const char* name;
  Program program;
  Holder holder;
};

void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.name; }

class HeldLock : public ::testing::TestWithParam<HeldCase> {};

TEST_P(HeldLock, EndsTheRunWithPermissionDeniedAndChangesNothing) {
  const HeldCase& c = GetParam();
  ScratchDirectory dir;
  makeOldBoard(dir);
  OtherRunsLock other(lockPath(), c.holder);
  ASSERT_TRUE(other.held());
  TestHost test;
  testing_support::checkHeldBoardRefusesTheRun(c.program, dir, "STATS.DAT", test);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldLock,
                         ::testing::Values(HeldCase{"Logtally", Program::Logtally, Holder::Run},
                                           HeldCase{"Tallyclear", Program::Tallyclear, Holder::Run},
                                           HeldCase{"LogtallyAgainstAHolderSharingNothing",
                                                    Program::Logtally, Holder::SharingNone},
                                           HeldCase{"TallyclearAgainstAHolderSharingNothing",
                                                    Program::Tallyclear, Holder::SharingNone}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BoardLockOnWindows, AWaitThatEndsGoesOnWithTheRun) {
  ScratchDirectory dir;
  makeOldBoard(dir);
  OtherRunsLock other(lockPath());
  ASSERT_TRUE(other.held());
  FaultInjectingCalls calls;
  // The first try finds the board taken; the other run lets go before the second.
  calls.onLock = [&] {
    if (calls.count(Call::LockFile) == 2) other.release();
  };
  TestHost test({2026, 3, 5}, calls);
  EXPECT_EQ(logtally::runLogtally(test.host), 0) << test.screen.reportBytes();
  const std::vector<std::string>& messages = test.screen.messages;
  ASSERT_GE(messages.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(messages.begin(), messages.begin() + 5),
            (std::vector<std::string>{
                "TALLIVOX by Zarvoquint ", std::string(logtally::kScanningStatus),
                std::string(platform::kBoardWaitText), std::string(logtally::kScanningStatus),
                "Now Generating Bulletin"}));
  EXPECT_EQ(calls.count(Call::LockFile), 2);
  EXPECT_EQ(calls.sleeps(), 1);
  EXPECT_NE(dir.read("STATS.DAT"), oldBoardStats());
  EXPECT_TRUE(boardLockIsFree(lockPath()));
}

// Every path to one statistics file finds one lock file beside it, named
// after the file as it stands on disk; other files have locks of their own.
TEST(BoardLockOnWindows, EverySpellingOfOnePathIsOneLock) {
  ScratchDirectory dir;
  std::filesystem::create_directory(dir.pathOf("SUB"));
  dir.write("STATS.DAT", oldBoardStats());
  std::string absolute = dir.path() + "\\STATS.DAT";
  std::string forward = absolute;
  for (char& c : forward) c = c == '\\' ? '/' : c;
  std::wstring path = lockPath("STATS.DAT");
  EXPECT_TRUE(path.ends_with(L"\\.STATS.DAT.logtally.lock")) << path;
  for (const std::string& spelling :
       {std::string("stats.dat"), absolute, forward, std::string("SUB\\..\\Stats.Dat"),
        absolute.substr(0, 2) + "STATS.DAT"}) {
    EXPECT_EQ(lockPath(spelling), path) << spelling;
  }
  for (const std::string& other : {std::string("STATS.BAK"), std::string("SUB\\STATS.DAT")}) {
    EXPECT_NE(lockPath(other), path) << other;
  }
  // Before the first tallyclear, the lock is where the file will be.
  EXPECT_TRUE(lockPath("SUB\\STATS.DAT").ends_with(L"\\SUB\\.STATS.DAT.logtally.lock"));
  EXPECT_EQ(lockPath("NOWHERE\\STATS.DAT"), L"");
}

// The lock file is made hidden by the first run and kept; later runs take
// its lock as it is, and give it back.
TEST(BoardLockOnWindows, TheLockFileIsHiddenAndKept) {
  ScratchDirectory dir;
  makeOldBoard(dir);
  const std::string name = ".STATS.DAT.logtally.lock";
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    TestHost test({2026, 3, 5});
    test.host.boardLockWait = std::chrono::milliseconds(0);
    EXPECT_EQ(logtally::runLogtally(test.host), 0) << test.screen.reportBytes();
    ASSERT_TRUE(dir.exists(name));
    DWORD attributes = ::GetFileAttributesW(std::filesystem::path(dir.pathOf(name)).c_str());
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN) << attributes;
    EXPECT_EQ(dir.read(name), "");
    EXPECT_TRUE(boardLockIsFree(lockPath()));
  }
}

// Windows' answer to an account that may only read the lock file, or that
// may make no file beside the statistics file.
class LockFileRefused : public FaultInjectingCalls {
 public:
  platform::Handle createFile(const wchar_t* path, std::uint32_t access, std::uint32_t share,
                              std::uint32_t disposition, std::uint32_t flags) override {
    if ((access & GENERIC_WRITE) && std::wstring_view(path).ends_with(L".logtally.lock")) {
      ::SetLastError(ERROR_ACCESS_DENIED);
      return platform::kInvalidHandle;
    }
    return FaultInjectingCalls::createFile(path, access, share, disposition, flags);
  }
};

// A lock file that cannot be opened for writing means the board is not this
// account's: the run changes nothing. Where there is none and none can be
// made, the run goes on without one, as on a disk without locks.
TEST(BoardLockOnWindows, ALockFileThatCannotBeWrittenIsPermissionDenied) {
  const std::string name = ".STATS.DAT.logtally.lock";
  for (Program program : {Program::Logtally, Program::Tallyclear}) {
    SCOPED_TRACE(program == Program::Logtally ? "logtally" : "tallyclear");
    ScratchDirectory dir;
    makeOldBoard(dir);
    dir.write(name, "");
    std::string listing = dir.listing();
    LockFileRefused calls;
    TestHost test({2026, 3, 5}, calls);
    EXPECT_EQ(runProgram(program, test.host), 1);
    std::string report = test.screen.reportBytes();
    EXPECT_EQ(report.substr(0, reportStart(ErrorMessage::PermissionDenied, 1100).size()),
              reportStart(ErrorMessage::PermissionDenied, 1100))
        << report;
    for (const std::string& message : test.screen.messages) {
      EXPECT_NE(message, platform::kBoardWaitText);
    }
    EXPECT_EQ(dir.read("STATS.DAT"), oldBoardStats());
    EXPECT_EQ(dir.read("BULLETIN.BBS"), kOldBulletin);
    EXPECT_EQ(dir.listing(), listing);

    std::filesystem::remove(dir.pathOf(name));
    TestHost without({2026, 3, 5}, calls);
    EXPECT_EQ(runProgram(program, without.host), 0) << without.screen.reportBytes();
    EXPECT_NE(dir.read("STATS.DAT"), oldBoardStats());
    EXPECT_EQ(testing_support::withLockFile(dir.listing()), listing);
  }
}

// A reader that must leave the board as it is takes the lock only through a
// lock file that is there and opens for writing, waits for a run as a run
// does, makes no lock file and removes no leftover.
TEST(BoardLockOnWindows, AReaderUsesOnlyALockFileThatIsThere) {
  const std::string name = ".STATS.DAT.logtally.lock";
  const std::string leftover = ".STATS.DAT.logtally-AB12CD";
  struct ReaderCase {
    const char* name;
    bool lockFileThere;
    bool refused;  // the lock file does not open for writing
    bool heldByAnother;
    bool held;
    std::optional<ErrorMessage> failure;
  };
  const ReaderCase cases[] = {
      {"no lock file", false, false, false, false, std::nullopt},
      {"a lock file", true, false, false, true, std::nullopt},
      {"a lock file it may not write", true, true, false, false, std::nullopt},
      {"a lock file another run holds", true, false, true, false, ErrorMessage::PermissionDenied},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.write("STATS.DAT", oldBoardStats());
    dir.write(leftover, "left\r\n");
    if (c.lockFileThere) dir.write(name, "");
    std::optional<OtherRunsLock> other;
    if (c.heldByAnother) other.emplace(lockPath());
    std::string listing = dir.listing();
    LockFileRefused refusing;
    FaultInjectingCalls plain;
    FaultInjectingCalls& calls = c.refused ? refusing : plain;
    std::optional<ErrorMessage> failure;
    bool held = false, heldAgainstOthers = false;
    try {
      platform::BoardLock lock = platform::lockBoard(
          calls, "STATS.DAT", std::chrono::milliseconds(0), [](bool) {},
          platform::LockFileUse::ExistingOnly);
      held = lock.held();
      heldAgainstOthers = !boardLockIsFree(lockPath());
    } catch (const platform::Failure& f) {
      failure = f.message;
    }
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(held, c.held);
    EXPECT_EQ(heldAgainstOthers, c.held);
    EXPECT_EQ(dir.listing(), listing);
  }
}

class LockHold : public ::testing::TestWithParam<testing_support::HoldCase> {};

TEST_P(LockHold, LastsUntilTheLastFileAndEndsBeforeTheKeyWait) {
  // The board's directory is the current one while the check runs.
  testing_support::checkLockHold(
      GetParam(), [](const ScratchDirectory&) { return boardLockIsFree(lockPath()); });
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
  // A disk without locks.
  testing_support::checkLeftovers(GetParam(), left, [](FaultInjectingCalls& calls) {
    calls.failCall(Call::LockFile, 1, ERROR_NOT_SUPPORTED, true);
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, Leftovers, ::testing::ValuesIn(testing_support::kLeftoverCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What a cleanup leaves: a temporary that its writer holds open (sharing
// only deletion, as a save holds its own), and the whole-form temporary of
// another target whose name is this one's first 32 characters (another
// board's bulletin in the same directory). A dead leftover beside them goes,
// except under Wine, where nothing goes.
TEST(BoardLockOnWindows, TheCleanupLeavesLiveTemporariesAndOtherTargetsAlone) {
  const std::string target = "BULLETIN_FOR_THE_SECOND_BOARD_01.BBS";
  const std::string dead = "." + target + ".logtally-AB12CD";
  const std::string live = "." + target + ".logtally-LIVE01";
  const std::string otherBoards = ".BULLETIN_FOR_THE_SECOND_BOARD_01.logtally-ABCDEF";
  for (bool wine : {false, true}) {
    SCOPED_TRACE(wine ? "Wine's rules" : "Windows' rules");
    ScratchDirectory dir;
    for (const std::string& name : {target, dead, live, otherBoards}) dir.write(name, "x");
    HANDLE writer =
        ::CreateFileW(std::filesystem::path(dir.pathOf(live)).c_str(), GENERIC_WRITE,
                      FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    FaultInjectingCalls calls;
    calls.underWine = wine;
    platform::removeLeftoverTemporaries(
        calls, std::filesystem::path(dir.pathOf(target)).make_preferred().wstring());
    ::CloseHandle(writer);
    EXPECT_EQ(dir.exists(dead), wine);
    EXPECT_TRUE(dir.exists(live));
    EXPECT_TRUE(dir.exists(otherBoards));
    EXPECT_EQ(dir.read(target), "x");
  }
}

}  // namespace
