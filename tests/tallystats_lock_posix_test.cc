// tallystats and the board lock: it waits for a run that holds the board
// only where the lock file is there and opens for writing, and otherwise
// reads at once; it never makes the lock file and never removes what a
// killed run left. In process, the run's account is pretended through the
// system-call seam (root or the board's account); as processes, the built
// program runs as the board's account and as a user who may only read the
// board, while the test holds the lock as another run would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/board_lock.h"
#include "platform/temporary_names.h"
#include "tallystats/run.h"
#include "tests/support/fault_injection.h"
#include "tests/support/shared_programs.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::dosLines;
using testing_support::FaultInjectingCalls;
using testing_support::OtherRunsLock;
using testing_support::ScratchDirectory;
using testing_support::statsLine;

constexpr uid_t kBoardAccount = 61020;
constexpr uid_t kNobody = 65534;
const std::string kLockName = platform::lockFileName<char>("STATS.DAT");
// What a killed run leaves beside the statistics file.
const std::string kLeftover = ".STATS.DAT.logtally-Q7ZK2M";

void makeBoard(const ScratchDirectory& dir) {
  dir.write("STATCFG.ZOV",
            dosLines({"Harbor", "spare", "0", "STATS.DAT", "BULLETIN.BBS", "D", "ACTIVITY.LOG"}));
  std::string stats;
  for (int slot = 1; slot <= 70; ++slot) stats += statsLine(slot == 11 ? 3 : 0, slot);
  dir.write("STATS.DAT", stats);
  dir.write("ACTIVITY.LOG", dosLines({"14 [1] - DROP"}));
  dir.write(kLeftover, "half a statistics file");
}

// Every file of the board with its bytes, to show that nothing changed.
std::string boardState(const ScratchDirectory& dir) {
  std::string state = dir.listing();
  for (const char* name : {"STATS.DAT", "ACTIVITY.LOG", "STATCFG.ZOV"}) state += dir.read(name);
  return state + dir.read(kLeftover);
}

struct Reading {
  tallystats::RunResult result;
  std::vector<bool> shown;  // what the wait display was told, in order
};

// One in-process run as uid with the given wait; onWait runs when the wait
// begins.
Reading readAs(
    uid_t uid, std::vector<std::string_view> args, std::chrono::milliseconds limit,
    const std::function<void()>& onWait = [] {}) {
  FaultInjectingCalls calls;
  calls.pretendUserId(uid);
  Reading reading;
  tallystats::LockWait wait;
  wait.limit = limit;
  wait.display = [&](bool waiting) {
    reading.shown.push_back(waiting);
    if (waiting) onWait();
  };
  reading.result = tallystats::runTallystats(args, calls, {2026, 3, 5}, wait);
  return reading;
}

const std::vector<std::string_view> kBoardCsv{"--format=csv"};
const std::vector<std::string_view> kStatsFileCsv{"--stats", "STATS.DAT", "--format=csv"};

TEST(TallystatsLock, WaitsForTheRunThatHoldsTheBoardThenReads) {
  for (const auto& args : {kBoardCsv, kStatsFileCsv}) {
    ScratchDirectory dir;
    makeBoard(dir);
    OtherRunsLock other(dir.path());
    ASSERT_TRUE(other.held());
    const std::string before = boardState(dir);
    Reading free = readAs(kBoardAccount, args, std::chrono::seconds(0));
    ASSERT_EQ(free.result.status, 1);  // held: no figures without the wait
    // The other run ends once this one has begun to wait for it.
    Reading waited =
        readAs(kBoardAccount, args, std::chrono::seconds(30), [&] { other.release(); });
    EXPECT_EQ(waited.result.status, 0) << waited.result.errors;
    EXPECT_EQ(waited.shown, (std::vector<bool>{true, false}));
    EXPECT_NE(waited.result.output.find("11,logoffs_dropped,"), std::string::npos);
    EXPECT_EQ(boardState(dir), before) << "the leftover and the lock file stay as they were";
  }
}

TEST(TallystatsLock, GivesUpAfterTheRunsWaitAndKeepsTheOutputFile) {
  for (const auto& args : {kBoardCsv, kStatsFileCsv}) {
    ScratchDirectory dir;
    makeBoard(dir);
    dir.write("old.csv", "the old figures\n");
    OtherRunsLock other(dir.path());
    ASSERT_TRUE(other.held());
    std::vector<std::string_view> toFile = args;
    toFile.insert(toFile.end(), {"--output", "old.csv"});
    Reading held = readAs(kBoardAccount, toFile, std::chrono::milliseconds(300));
    EXPECT_EQ(held.result.status, 1);
    EXPECT_EQ(held.result.errors,
              "tallystats: STATS.DAT: " +
                  std::string(platform::messageText(platform::ErrorMessage::PermissionDenied)) +
                  "\n");
    EXPECT_EQ(held.shown, (std::vector<bool>{true, false}));
    EXPECT_EQ(dir.read("old.csv"), "the old figures\n");
  }
}

struct ReadingCase {
  const char* name;
  uid_t uid;
  bool lockFile;  // there before the read
  bool held;      // by another run
};

void PrintTo(const ReadingCase& c, std::ostream* out) { *out << c.name; }

class ReadsAtOnce : public testing::TestWithParam<ReadingCase> {};

// Root reads without the lock, as it would have to open the lock file for
// writing in a directory that another account may change.
TEST_P(ReadsAtOnce, MakingNoLockFileAndKeepingLeftovers) {
  const ReadingCase& c = GetParam();
  ScratchDirectory dir;
  makeBoard(dir);
  std::optional<OtherRunsLock> other;
  if (c.lockFile) other.emplace(dir.path());
  if (!c.held && other) other->release();
  const std::string before = boardState(dir);
  Reading reading = readAs(c.uid, kBoardCsv, std::chrono::seconds(30));
  EXPECT_EQ(reading.result.status, 0) << reading.result.errors;
  EXPECT_TRUE(reading.shown.empty()) << "waited";
  EXPECT_NE(reading.result.output.find("11,logoffs_dropped,3,"), std::string::npos);
  EXPECT_EQ(boardState(dir), before);
  EXPECT_EQ(dir.listing().find(kLockName) != std::string::npos, c.lockFile);
}

INSTANTIATE_TEST_SUITE_P(Readers, ReadsAtOnce,
                         testing::Values(ReadingCase{"NoLockFile", kBoardAccount, false, false},
                                         ReadingCase{"FreeLockFile", kBoardAccount, true, false},
                                         ReadingCase{"RootWithoutLockFile", 0, false, false},
                                         ReadingCase{"RootWhileARunHoldsIt", 0, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- As processes ------------------------------------------------------

std::string asUser(uid_t uid) {
  return "setpriv --reuid=" + std::to_string(uid) + " --regid=" + std::to_string(uid) +
         " --clear-groups ";
}

// Why another account cannot run the programs here; empty when it can.
std::string otherUsersMissing() {
  if (::geteuid() != 0) return "running as other users needs root";
  if (std::system("command -v setpriv >/dev/null 2>&1") != 0)
    return "setpriv (util-linux) is not installed";
  return "";
}

class TallystatsLockProcess : public testing::Test {
 protected:
  void SetUp() override {
    std::string missing = otherUsersMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    ASSERT_TRUE(programs_.ready());
    ::chmod(dir_.path().c_str(), 0755);
    makeBoard(dir_);
  }
  testing_support::SharedPrograms programs_;
  ScratchDirectory dir_;
};

// Waits up to seconds for pid to end; its exit status, or -1.
int statusWithin(pid_t pid, int seconds) {
  for (int tenths = 0; tenths < seconds * 10; ++tenths) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::usleep(100'000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

TEST_F(TallystatsLockProcess, TheBoardsAccountWaitsForTheRunThatHoldsIt) {
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    ASSERT_EQ(::chown(entry.path().c_str(), kBoardAccount, kBoardAccount), 0);
  ASSERT_EQ(::chown(dir_.path().c_str(), kBoardAccount, kBoardAccount), 0);
  OtherRunsLock other(dir_.path());
  ASSERT_TRUE(other.held());
  ASSERT_EQ(::chown(dir_.pathOf(kLockName).c_str(), kBoardAccount, kBoardAccount), 0);
  const std::string before = boardState(dir_);

  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(report[0]);
    ::dup2(report[1], STDERR_FILENO);
    int none = ::open("/dev/null", O_RDWR);
    ::dup2(none, STDIN_FILENO);
    ::dup2(none, STDOUT_FILENO);
    std::string command =
        "exec " + asUser(kBoardAccount) + programs_.tallystats() + " --format=csv";
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(report[1]);
  // The limit is only there so that a program that never waits, or never
  // says so, cannot hold up the suite.
  std::string said;
  pollfd watch{report[0], POLLIN, 0};
  char c;
  while (said.find('\n') == std::string::npos && ::poll(&watch, 1, 30'000) == 1 &&
         ::read(report[0], &c, 1) == 1) {
    said += c;
  }
  ::close(report[0]);
  EXPECT_EQ(said, "tallystats: " + std::string(platform::kBoardWaitText) + "\n");
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "it ended while the board was held";
  other.release();
  EXPECT_EQ(statusWithin(pid, 30), 0);
  EXPECT_EQ(boardState(dir_), before);
}

TEST_F(TallystatsLockProcess, AUserWhoMayOnlyReadReadsWithoutTheLock) {
  for (bool lockFile : {true, false}) {
    std::optional<OtherRunsLock> other;
    if (lockFile) {
      other.emplace(dir_.path());
      ASSERT_TRUE(other->held());
    }
    const std::string before = boardState(dir_);
    // A wait would be the run's minute; the bound ends the program first.
    auto run = testing_support::runApart(
        dir_.path(), "timeout 20 " + asUser(kNobody) + programs_.tallystats() + " --format=csv");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("11,logoffs_dropped,3,"), std::string::npos) << run.out;
    EXPECT_EQ(boardState(dir_), before);
    if (other) {
      other.reset();
      ASSERT_EQ(::unlink(dir_.pathOf(kLockName).c_str()), 0);
    }
  }
}

}  // namespace
