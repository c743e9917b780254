// Whole runs of both programs that show how long the board lock is held and
// what a run clears under it, the same on both hosts. Each host's board lock
// test (tests/board_lock_posix_test.cc, tests/board_lock_win32_test.cc) gives
// the probe of its lock, the names its temporaries take and how its lock is
// refused.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "logtally/progress_display.h"
#include "platform/board_lock.h"
#include "platform/failure.h"
#include "tests/support/fault_injection.h"
#include "tests/support/programs.h"
#include "tests/support/test_support.h"

namespace testing_support {

// True when another run could take the lock of the board in dir now.
using LockProbe = std::function<bool(const ScratchDirectory& dir)>;

// A run of program on the board in dir while another run holds it, with no
// time to wait: it shows the wait, ends with "Permission denied" at 1100 and
// leaves the statistics at statsName, the bulletin and the listing as they
// were. test is the caller's, for what its host shows besides.
inline void checkHeldBoardRefusesTheRun(Program program, const ScratchDirectory& dir,
                                        const std::string& statsName, TestHost& test) {
  std::string listing = dir.listing();
  test.host.boardLockWait = std::chrono::milliseconds(0);
  EXPECT_EQ(runProgram(program, test.host), 1);
  std::string report = test.screen.reportBytes();
  std::string start = reportStart(platform::ErrorMessage::PermissionDenied, 1100);
  EXPECT_EQ(report.substr(0, start.size()), start) << report;
  std::vector<std::string> expected = {"TALLIVOX by Zarvoquint "};
  if (program == Program::Logtally) expected.emplace_back(logtally::kScanningStatus);
  expected.emplace_back(platform::kBoardWaitText);
  EXPECT_EQ(test.screen.messages, expected);
  EXPECT_EQ(dir.read(statsName), oldBoardStats());
  EXPECT_EQ(dir.read("BULLETIN.BBS"), kOldBulletin);
  EXPECT_EQ(dir.listing(), listing);
}

// ---------------------------------------------------------------------------

struct HoldCase {
  const char* name;
  Program program;
  bool fails;  // the run fails after taking the lock
};

inline void PrintTo(const HoldCase& c, std::ostream* out) { *out << c.name; }

inline const HoldCase kHoldCases[] = {
    {"LogtallyComplete", Program::Logtally, false},
    {"LogtallyFails", Program::Logtally, true},
    {"TallyclearComplete", Program::Tallyclear, false},
    {"TallyclearFails", Program::Tallyclear, true},
};

// Held through the call that puts the run's last file in place; let go
// before a failed run waits for a key, so a prompt holds up no other node.
inline void checkLockHold(const HoldCase& c, const LockProbe& lockIsFree) {
  ScratchDirectory dir;
  makeOldBoard(dir);
  // logtally stops at its log, tallyclear at a statistics path that is a directory.
  if (c.fails && c.program == Program::Logtally)
    std::filesystem::remove(dir.pathOf("ACTIVITY.LOG"));
  if (c.fails && c.program == Program::Tallyclear) {
    std::filesystem::remove(dir.pathOf("STATS.DAT"));
    std::filesystem::create_directory(dir.pathOf("STATS.DAT"));
  }
  FaultInjectingCalls calls;
  TestHost test({2026, 3, 5}, calls);
  std::vector<bool> freeAtReplace;
  calls.onReplace = [&] { freeAtReplace.push_back(lockIsFree(dir)); };
  int keyWaits = 0;
  bool freeAtKeyWait = false;
  test.host.consoleIsInteractive = [] { return true; };
  test.host.waitForKey = [&] {
    ++keyWaits;
    freeAtKeyWait = lockIsFree(dir);
  };

  EXPECT_EQ(runProgram(c.program, test.host), c.fails ? 1 : 0) << test.screen.reportBytes();
  if (c.fails) {
    EXPECT_EQ(keyWaits, 1);
    EXPECT_TRUE(freeAtKeyWait);
    EXPECT_TRUE(freeAtReplace.empty()) << "the failure comes before any file is replaced";
  } else {
    // logtally replaces the bulletin and then the statistics file; tallyclear its one file.
    EXPECT_EQ(freeAtReplace, std::vector<bool>(c.program == Program::Logtally ? 2 : 1, false));
    EXPECT_EQ(keyWaits, 0);
  }
  EXPECT_TRUE(lockIsFree(dir));
}

// ---------------------------------------------------------------------------

struct LeftoverCase {
  const char* name;
  Program program;
  bool lockAvailable;
  bool statsLeftoversGo;
  bool bulletinLeftoversGo;
};

inline void PrintTo(const LeftoverCase& c, std::ostream* out) { *out << c.name; }

inline const LeftoverCase kLeftoverCases[] = {
    {"Logtally", Program::Logtally, true, true, true},
    {"Tallyclear", Program::Tallyclear, true, true, false},
    {"LogtallyWithoutTheLock", Program::Logtally, false, false, false},
    {"TallyclearWithoutTheLock", Program::Tallyclear, false, false, false},
};

// What a killed run may have left on a board whose bulletin is PUB\BULLETIN.BBS.
struct LeftBehind {
  std::vector<std::string> stats;       // temporaries of the statistics file
  std::vector<std::string> bulletin;    // temporaries of the bulletin
  std::vector<std::string> nearMisses;  // files that only look like one
  std::vector<std::string> others;      // what makeOthers makes: no files, named like one
  std::function<void(const ScratchDirectory& dir)> makeOthers;
};

// Also a link: what is there, even where it leads nowhere.
inline bool present(const ScratchDirectory& dir, const std::string& name) {
  std::error_code ignored;
  return std::filesystem::symlink_status(dir.pathOf(name), ignored).type() !=
         std::filesystem::file_type::not_found;
}

// What a killed run leaves beside its targets goes with the next run that
// holds the lock: regular files with a temporary's name for that target.
// Everything else stays, and without the lock everything stays.
inline void checkLeftovers(const LeftoverCase& c, const LeftBehind& left,
                           const std::function<void(FaultInjectingCalls&)>& refuseLock) {
  ScratchDirectory dir;
  dir.write("STATCFG.ZOV", dosLines({"Harbor", "spare", "0", "STATS.DAT", "PUB\\BULLETIN.BBS", "D",
                                     "ACTIVITY.LOG"}));
  dir.write("STATS.DAT", oldBoardStats());
  dir.write("PUB/BULLETIN.BBS", kOldBulletin);
  dir.write("ACTIVITY.LOG", dosLines({"14 [1] - DROP"}));
  for (const auto& names : {left.stats, left.bulletin, left.nearMisses}) {
    for (const std::string& name : names) dir.write(name, "left\r\n");
  }
  left.makeOthers(dir);

  FaultInjectingCalls calls;
  if (!c.lockAvailable) refuseLock(calls);
  TestHost test({2026, 3, 5}, calls);
  EXPECT_EQ(runProgram(c.program, test.host), 0) << test.screen.reportBytes();

  for (const std::string& name : left.stats) {
    EXPECT_EQ(present(dir, name), !c.statsLeftoversGo) << name;
  }
  for (const std::string& name : left.bulletin) {
    EXPECT_EQ(present(dir, name), !c.bulletinLeftoversGo) << name;
  }
  for (const std::string& name : left.nearMisses) EXPECT_TRUE(present(dir, name)) << name;
  for (const std::string& name : left.others) EXPECT_TRUE(present(dir, name)) << name;
}

}  // namespace testing_support
