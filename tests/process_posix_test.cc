// The programs as the BBS host runs them: no arguments, standard output
// redirected to a file, the date set with faketime where a test needs one.
// Runs of two nodes at once are started while the test holds the board lock
// itself, so that both are seen waiting before either goes on.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/support/test_support.h"

namespace {

using testing_support::dosLines;
using testing_support::runIn;
using testing_support::ScratchDirectory;

bool haveFaketime() { return std::system("command -v faketime >/dev/null 2>&1") == 0; }

// The report's address is ours to choose; everything else is fixed.
std::string maskAddress(std::string text) {
  std::size_t at = text.find(" at address ");
  if (at != std::string::npos && text.size() >= at + 21) text.replace(at + 12, 9, "hhhh:hhhh");
  return text;
}

const std::string kZeroStats = [] {
  std::string file;
  for (int slot = 1; slot <= 70; ++slot) file += " 0 " + std::string(11, ' ') + " 0 \r\n";
  return file;
}();

TEST(Process, LogtallyInAnEmptyDirectory) {
  ScratchDirectory dir;
  testing_support::ProgramRun outcome = runIn(dir, LOGTALLY_BINARY);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(maskAddress(outcome.output),
            "TALLIVOX by Zarvoquint\nScanning: ACTIVITY.001\n"
            "\r\nFile not found in line 1010 of module TALLIVOX at address hhhh:hhhh\r\n");
  EXPECT_EQ(dir.listing(), "");
}

TEST(Process, CompleteRunWritesPlainStatusLines) {
  ScratchDirectory dir;
  dir.write("STATCFG.ZOV",
            dosLines({"Harbor", "x", "0", "STATS.DAT", "BULLETIN.BBS", "D", "ACTIVITY.LOG"}));
  dir.write("STATS.DAT", kZeroStats);
  dir.write("ACTIVITY.LOG", dosLines({"03 [1] - Sun 9600 bps DROP"}));
  testing_support::ProgramRun outcome = runIn(dir, LOGTALLY_BINARY);
  EXPECT_EQ(outcome.status, 0);
  // "Saving Monthly Statistic Data" appears only on the first of a month.
  std::string expected =
      "TALLIVOX by Zarvoquint\nScanning: ACTIVITY.001\nNow Generating Bulletin\n"
      "Updating Stats.....\n";
  ASSERT_EQ(outcome.output.rfind(expected, 0), 0u) << outcome.output;
  EXPECT_EQ(outcome.output.substr(outcome.output.size() - 36),
            "Tallivox Complete, Returning to BBS\n");
  EXPECT_TRUE(dir.exists("BULLETIN.BBS"));
}

TEST(Process, FirstOfJanuaryClearsTheYear) {
#ifdef LOGTALLY_SANITIZED
  GTEST_SKIP()
      << "faketime does not mix with AddressSanitizer; the library-level tests cover dates";
#endif
  if (!haveFaketime()) GTEST_SKIP() << "faketime is not installed (Debian package faketime)";
  ScratchDirectory dir;
  dir.write("STATCFG.ZOV",
            dosLines({"Harbor", "x", "0", "STATS.DAT", "BULLETIN.BBS", "", "ACTIVITY.LOG"}));
  std::string stats = kZeroStats;  // slot 11: 3 and 10
  stats.replace(10 * 19, 19, " 3 " + std::string(11, ' ') + " 10 \r\n");
  dir.write("STATS.DAT", stats);
  dir.write("ACTIVITY.LOG", dosLines({"08 [2] - DROP"}));
  testing_support::ProgramRun outcome =
      runIn(dir, std::string("faketime '2027-01-01 10:00:00' ") + LOGTALLY_BINARY);
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("Saving Monthly Statistic Data\n"), std::string::npos)
      << outcome.output;
  EXPECT_EQ(dir.read("STATS.DAT"), kZeroStats);
  // The bulletin of that run still shows the month that just ended: 3 + 1 and 10 + 4.
  std::string bulletin = dir.read("BULLETIN.BBS");
  EXPECT_NE(bulletin.find("Dropped  @0A@    4  @0D@        14 @0B@"), std::string::npos)
      << bulletin;
}

TEST(Process, TallyclearCreatesTheFileAndReportsAMissingDirectory) {
  ScratchDirectory dir;
  dir.write("STATCFG.ZOV", dosLines({"Harbor", "x", "0", "STATS.DAT", "B", "D", "L"}));
  testing_support::ProgramRun made = runIn(dir, TALLYCLEAR_BINARY);
  EXPECT_EQ(made.status, 0);
  EXPECT_EQ(made.output, "TALLIVOX by Zarvoquint\n");
  EXPECT_EQ(dir.read("STATS.DAT"), kZeroStats);

  dir.write("STATCFG.ZOV", dosLines({"Harbor", "x", "0", "NOWHERE\\STATS.DAT", "B", "D", "L"}));
  testing_support::ProgramRun failed = runIn(dir, TALLYCLEAR_BINARY);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(maskAddress(failed.output),
            "TALLIVOX by Zarvoquint\n"
            "\r\nPath not found in line 1100 of module TALLIVOX at address hhhh:hhhh\r\n");
  EXPECT_FALSE(dir.exists("NOWHERE"));
}

// ---------------------------------------------------------------------------
// Two runs at once.

// A program started in the background in directory, as the BBS host of a
// node starts it: standard input from /dev/null, standard output to a file.
struct StartedRun {
  pid_t pid;
  std::string outputPath;
};

StartedRun startIn(const std::string& directory, const std::string& command) {
  std::string outputPath = directory + ".out";
  std::string line =
      "cd '" + directory + "' && exec " + command + " </dev/null >'" + outputPath + "' 2>&1";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return {pid, outputPath};
}

testing_support::ProgramRun finish(const StartedRun& run) {
  int status = 0;
  ::waitpid(run.pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testing_support::takeFile(run.outputPath)};
}

// True once the run's output holds text. The bound stays below the runs' own
// wait for the lock, so a run that never waits fails the test instead.
bool showsSoon(const StartedRun& run, const std::string& text) {
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(45);
  while (std::chrono::steady_clock::now() < giveUp) {
    std::ifstream in(run.outputPath, std::ios::binary);
    std::string output((std::istreambuf_iterator<char>(in)), {});
    if (output.find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The programs under a fixed date where faketime can set it, so that runs
// compared with each other are made on the same day.
std::string dated(const std::string& binary) {
#ifndef LOGTALLY_SANITIZED
  if (haveFaketime()) return "faketime '2026-03-05 10:00:00' " + binary;
#endif
  return binary;
}

// Slot 11 (dropped) 3 for the month, 10 for the year.
std::string oldStats() {
  std::string file = kZeroStats;
  file.replace(10 * 19, 19, " 3 " + std::string(11, ' ') + " 10 \r\n");
  return file;
}

// Node 1 runs in the board directory; node 2 from a directory of its own,
// with a configuration that names the board's files from there.
struct TwoNodes {
  explicit TwoNodes(const ScratchDirectory& dir, const std::string& name)
      : board(dir.pathOf(name + "/board")), node2(dir.pathOf(name + "/node2")) {
    std::filesystem::create_directories(board);
    std::filesystem::create_directories(node2);
    write(board + "/STATCFG.ZOV",
          dosLines({"Harbor", "x", "0", "STATS.DAT", "BULLETIN.BBS", "D", "ACTIVITY.LOG"}));
    write(node2 + "/STATCFG.ZOV", dosLines({"Harbor", "x", "0", "..\\board\\stats.dat",
                                            "BULLETIN.BBS", "D", "..\\BOARD\\ACTIVITY.LOG"}));
    write(board + "/STATS.DAT", oldStats());
    write(board + "/ACTIVITY.LOG",
          dosLines({"03 [1] - Sun 9600 bps DROP", "04 [2] - Sun 2400 bps UPLOAD"}));
  }
  static void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string stats() const {
    std::ifstream in(board + "/STATS.DAT", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  std::string board;
  std::string node2;
};

TEST(Process, TwoNodesStartedTogetherCountAsTwoRunsInARow) {
  ScratchDirectory dir;
  TwoNodes inARow(dir, "in-a-row");
  EXPECT_EQ(runIn(dir, "cd '" + inARow.board + "' && " + dated(LOGTALLY_BINARY)).status, 0);
  EXPECT_EQ(runIn(dir, "cd '" + inARow.node2 + "' && " + dated(LOGTALLY_BINARY)).status, 0);
  ASSERT_NE(inARow.stats(), oldStats());

  TwoNodes together(dir, "together");
  testing_support::OtherRunsLock held(together.board);
  ASSERT_TRUE(held.held());
  StartedRun node1 = startIn(together.board, dated(LOGTALLY_BINARY));
  StartedRun node2 = startIn(together.node2, dated(LOGTALLY_BINARY));
  EXPECT_TRUE(showsSoon(node1, "Waiting for another run\n"));
  EXPECT_TRUE(showsSoon(node2, "Waiting for another run\n"));
  held.release();
  testing_support::ProgramRun first = finish(node1);
  testing_support::ProgramRun second = finish(node2);
  EXPECT_EQ(first.status, 0) << first.output;
  EXPECT_EQ(second.status, 0) << second.output;
  EXPECT_EQ(together.stats(), inARow.stats());
}

// Whichever goes first, the outcome is one of the two orders: never the
// old counts saved over the cleared file.
TEST(Process, TallyclearDuringATallyIsOneRunAfterTheOther) {
  ScratchDirectory dir;
  TwoNodes tallyFirst(dir, "tally-first");
  EXPECT_EQ(runIn(dir, "cd '" + tallyFirst.board + "' && " + dated(LOGTALLY_BINARY)).status, 0);
  EXPECT_EQ(runIn(dir, "cd '" + tallyFirst.board + "' && " + TALLYCLEAR_BINARY).status, 0);
  TwoNodes clearFirst(dir, "clear-first");
  EXPECT_EQ(runIn(dir, "cd '" + clearFirst.board + "' && " + TALLYCLEAR_BINARY).status, 0);
  EXPECT_EQ(runIn(dir, "cd '" + clearFirst.board + "' && " + dated(LOGTALLY_BINARY)).status, 0);
  ASSERT_NE(tallyFirst.stats(), clearFirst.stats());

  TwoNodes together(dir, "together");
  testing_support::OtherRunsLock held(together.board);
  ASSERT_TRUE(held.held());
  StartedRun tally = startIn(together.board, dated(LOGTALLY_BINARY));
  EXPECT_TRUE(showsSoon(tally, "Waiting for another run\n"));
  StartedRun clear = startIn(together.node2, TALLYCLEAR_BINARY);
  EXPECT_TRUE(showsSoon(clear, "TALLIVOX by Zarvoquint\nWaiting for another run\n"));
  held.release();
  EXPECT_EQ(finish(tally).status, 0);
  EXPECT_EQ(finish(clear).status, 0);
  std::string stats = together.stats();
  EXPECT_TRUE(stats == tallyFirst.stats() || stats == clearFirst.stats()) << stats;
}

}  // namespace
