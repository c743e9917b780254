// The settings that each program's host takes from its environment, read
// through the built program: the default where a setting is unset or
// unusable, and each value. The scan's threads are seen as the threads the
// process starts (strace), on a log of more pieces than the most threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/processor.h"
#include "scan/piece_scan.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::ScratchDirectory;

// The threads a command started, or -1 where strace could not follow it.
int threadsStarted(const ScratchDirectory& dir, const std::string& command) {
  std::string trace = dir.path() + ".trace";
  testing_support::ProgramRun run = testing_support::runIn(
      dir, "strace -f -qq -e trace=clone,clone3 -o '" + trace + "' " + command);
  std::string lines = testing_support::takeFile(trace);
  if (run.status != 0) return -1;
  int threads = 0;
  for (std::size_t at = lines.find("CLONE_THREAD"); at != std::string::npos;
       at = lines.find("CLONE_THREAD", at + 1))
    ++threads;
  return threads;
}

struct ThreadsCase {
  const char* value;  // LOGTALLY_THREADS, or null for unset
  int threads;        // 0: the host's default
};

TEST(ProgramSettings, ScanThreadsAreTheHostsOrLogtallyThreads) {
  std::string_view logtally = LOGTALLY_BINARY;
  if (logtally != LOGTALLY_FILE) GTEST_SKIP() << "strace would follow the emulator's threads";
  if (std::system("strace -f -qq -o /dev/null true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace cannot trace here (missing, or ptrace not allowed)";
  const int kDefault = std::min(platform::usableProcessors(), scan::ScanSpread::kMostThreads);
  const ThreadsCase cases[] = {
      {nullptr, kDefault}, {"3", 3},        {"2", 2},       {"99", scan::ScanSpread::kMostThreads},
      {"0", kDefault},     {"x", kDefault}, {"", kDefault},
  };
  ScratchDirectory dir;
  // Save mode M: tallystats reads the log too.
  dir.write("STATCFG.ZOV", testing_support::dosLines({"Harbor", "x", "0", "STATS.DAT",
                                                      "BULLETIN.BBS", "M", "ACTIVITY.LOG"}));
  std::string stats;
  for (int slot = 1; slot <= 70; ++slot) stats += " 0 " + std::string(11, ' ') + " 0 \r\n";
  std::string log;
  const std::uint64_t kLogSize =
      scan::ScanSpread::kPieceSize * (scan::ScanSpread::kMostThreads + 1);
  while (log.size() < kLogSize) log += "03 [1] - Sun 9600 bps DROP\r\n";
  // One thread is the scan of the program's own: none started.
  auto started = [](int threads) { return threads > 1 ? threads : 0; };
  for (const char* program : {LOGTALLY_BINARY, TALLYSTATS_BINARY " --format=csv"}) {
    for (const ThreadsCase& c : cases) {
      dir.write("STATS.DAT", stats);
      dir.write("ACTIVITY.LOG", log);
      std::string setting = c.value ? "env LOGTALLY_THREADS='" + std::string(c.value) + "' "
                                    : "env -u LOGTALLY_THREADS ";
#ifdef LOGTALLY_SANITIZED
      // LeakSanitizer cannot work under ptrace and would fail the run.
      setting += "ASAN_OPTIONS=detect_leaks=0 ";
#endif
      EXPECT_EQ(threadsStarted(dir, setting + program), started(c.threads))
          << program << " with " << setting;
    }
  }
}

}  // namespace
