// Runs stopped by a signal. A forked child installs the handlers and runs a
// program whose file layer, at a chosen write to a chosen temporary, tells the
// parent the temporary's name through a pipe and then blocks for good. The
// parent sends the signal: the child must die by that very signal, having
// removed the temporary, and the files it was replacing must be the old
// ones. Nothing is timed: the parent acts only once the child has said where
// it stands.
#include "platform/interruption.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "platform/terminal.h"
#include "tests/support/fault_injection.h"
#include "tests/support/programs.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::kOldBulletin;
using testing_support::makeOldBoard;
using testing_support::oldBoardStats;
using testing_support::Program;
using testing_support::ScratchDirectory;
using testing_support::TestHost;

// The real calls, except that write number nth to the temporary whose name
// begins with stem reports the temporary's path on notifyFd and never returns.
class BlockingCalls : public testing_support::FaultInjectingCalls {
 public:
  BlockingCalls(std::string stem, int nth, int notifyFd)
      : stem_(std::move(stem)), nth_(nth), notifyFd_(notifyFd) {}

  int mkstemp(char* pathTemplate) override {
    int fd = FaultInjectingCalls::mkstemp(pathTemplate);
    std::string path = pathTemplate;
    // An ordinary user's run names its temporary relative to the board.
    std::size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (fd >= 0 && name.rfind(stem_, 0) == 0) {
      watched_ = fd;
      path_ = pathTheParentCanUse(directory) + "/" + name + "\n";
    }
    return fd;
  }
  ssize_t write(int fd, const void* buffer, size_t count) override {
    if (fd == watched_ && ++writes_ == nth_) {
      ssize_t ignored = ::write(notifyFd_, path_.data(), path_.size());
      (void)ignored;
      for (;;) ::pause();
    }
    return FaultInjectingCalls::write(fd, buffer, count);
  }

 private:
  // A root run writes through the directory it holds, as /proc/self/fd/N,
  // which names another directory in the parent: the one it is open on.
  static std::string pathTheParentCanUse(const std::string& directory) {
    if (directory.rfind("/proc/self/fd/", 0) != 0)
      return std::filesystem::absolute(directory).string();
    char target[4096];
    ssize_t n = ::readlink(directory.c_str(), target, sizeof target);
    return n > 0 && static_cast<std::size_t>(n) < sizeof target
               ? std::string(target, static_cast<std::size_t>(n))
               : directory;
  }

  std::string stem_;
  int nth_;
  int notifyFd_;
  int watched_ = -1;
  int writes_ = 0;
  std::string path_;
};

struct Child {
  pid_t pid = -1;
  std::string temporary;  // empty when the child never reached the write
};

void writeToStandardOutput(std::string_view bytes) {
  ssize_t ignored = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
  (void)ignored;
}

// Forks a child that runs program with BlockingCalls, and waits until it
// blocks. With terminalPath, the child draws with the terminal console on a
// standard output that goes to that file.
Child startBlockedRun(Program program, const std::string& stem, int nth, int ignoredSignal,
                      const std::string& terminalPath = "") {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  Child child;
  child.pid = ::fork();
  if (child.pid == 0) {
    ::close(pipeFds[0]);
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT would leave a core in the board
    if (ignoredSignal != 0) ::signal(ignoredSignal, SIG_IGN);
    platform::installInterruptionHandlers();
    BlockingCalls calls(stem, nth, pipeFds[1]);
    TestHost test({2026, 3, 5}, calls);
    // A clock that makes every write due to be drawn: the terminal then shows
    // all that the run drew before it blocked.
    std::int64_t now = 0;
    platform::TerminalConsole terminal(
        writeToStandardOutput, [&now] { return now += 1'000'000'000; },
        platform::noteTerminalDrawing);
    if (!terminalPath.empty()) {
      int out = ::open(terminalPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, STDOUT_FILENO);
    }
    platform::Host host{
        calls, terminalPath.empty() ? static_cast<platform::Console&>(test.screen) : terminal,
        test.host.today, test.host.consoleIsInteractive, test.host.waitForKey};
    testing_support::runProgram(program, host);
    ::_exit(99);  // the run was to block
  }
  ::close(pipeFds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
    child.temporary.append(buffer, static_cast<std::size_t>(n));
    if (child.temporary.back() == '\n') break;
  }
  ::close(pipeFds[0]);
  if (!child.temporary.empty()) child.temporary.pop_back();
  return child;
}

// How the child ended: the signal that ended it, or -1.
int endingSignal(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

struct SignalCase {
  const char* name;
  int signal;
  Program program;
  std::string stem;       // of the temporary whose write blocks
  int nth;                // that write's number
  int ignoredBefore = 0;  // a signal ignored when the program starts, sent first
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class Interrupted : public ::testing::TestWithParam<SignalCase> {};

TEST_P(Interrupted, TemporaryGoesOldFileStaysEndsBySignal) {
  const SignalCase& c = GetParam();
  ScratchDirectory dir;
  makeOldBoard(dir);
  std::string listing = dir.listing();

  Child child = startBlockedRun(c.program, c.stem, c.nth, c.ignoredBefore);
  ASSERT_GT(child.pid, 0);
  ASSERT_FALSE(child.temporary.empty()) << "the run never reached the write";
  EXPECT_TRUE(std::filesystem::exists(child.temporary)) << child.temporary;

  if (c.ignoredBefore != 0) ::kill(child.pid, c.ignoredBefore);
  ::kill(child.pid, c.signal);
  // Both are pending together, and the lower number is taken first: dying by
  // the second shows the first was left ignored.
  EXPECT_EQ(endingSignal(child.pid), c.signal);

  EXPECT_FALSE(std::filesystem::exists(child.temporary)) << child.temporary;
  // Only the lock file the run made, which stays.
  EXPECT_EQ(dir.listing(), testing_support::withLockFile(listing));
  EXPECT_EQ(dir.read("STATS.DAT"), oldBoardStats());
  bool bulletinDone = c.program == Program::Logtally && c.stem.find("STATS") != std::string::npos;
  if (bulletinDone) {
    EXPECT_NE(dir.read("BULLETIN.BBS"), kOldBulletin);
  } else {
    EXPECT_EQ(dir.read("BULLETIN.BBS"), kOldBulletin);
  }
  EXPECT_TRUE(testing_support::boardLockIsFree(dir.path()));
}

const std::string kStatsStem = ".STATS.DAT.logtally-";
const std::string kBulletinStem = ".BULLETIN.BBS.logtally-";

INSTANTIATE_TEST_SUITE_P(
    Signals, Interrupted,
    ::testing::Values(SignalCase{"SigintWhileSaving", SIGINT, Program::Logtally, kStatsStem, 1},
                      SignalCase{"SigtermWhileSaving", SIGTERM, Program::Logtally, kStatsStem, 2},
                      SignalCase{"SighupWhileSaving", SIGHUP, Program::Logtally, kStatsStem, 3},
                      SignalCase{"SigquitWhileSaving", SIGQUIT, Program::Logtally, kStatsStem, 1},
                      SignalCase{"SigtermWhileWritingTheBulletin", SIGTERM, Program::Logtally,
                                 kBulletinStem, 2},
                      SignalCase{"SigintInTallyclear", SIGINT, Program::Tallyclear, kStatsStem, 2},
                      SignalCase{"SighupIgnoredAtStartStaysIgnored", SIGTERM, Program::Logtally,
                                 kStatsStem, 1, SIGHUP}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

// The terminal after the signal: colours reset and the cursor on the line
// below the last drawn row, as after a complete run. The last drawn row is
// the bottom of logtally's status frame (row 10) and tallyclear's rule (row 2).
TEST(Interrupted, ResetsTheTerminalBelowWhatWasDrawn) {
  struct Case {
    Program program;
    int lastDrawnRow;
  };
  for (const Case& c : {Case{Program::Logtally, 10}, Case{Program::Tallyclear, 2}}) {
    SCOPED_TRACE(c.program == Program::Logtally ? "logtally" : "tallyclear");
    ScratchDirectory dir;
    makeOldBoard(dir);
    std::string outPath = dir.path() + ".terminal";
    Child child = startBlockedRun(c.program, kStatsStem, 1, 0, outPath);
    ASSERT_FALSE(child.temporary.empty());
    ::kill(child.pid, SIGTERM);
    EXPECT_EQ(endingSignal(child.pid), SIGTERM);

    std::string shown = testing_support::takeFile(outPath);
    std::string reset = "\x1b[0m\x1b[" + std::to_string(c.lastDrawnRow) + ";1H\r\n";
    ASSERT_GE(shown.size(), reset.size());
    EXPECT_EQ(shown.substr(shown.size() - reset.size()), reset);
    EXPECT_EQ(dir.read("STATS.DAT"), oldBoardStats());
  }
}

}  // namespace
