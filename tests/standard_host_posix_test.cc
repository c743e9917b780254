// The standard host with its standard output redirected: the run writes its
// message lines and report as plain text, and a closed pipe does not end it.
// On a terminal of its own (a pseudo-terminal whose session the child leads)
// a failed run waits for a key only in the foreground, and gives the terminal
// its mode back however the wait ends. The local date is right even when the
// run has no file handle left by the time it first asks for it.
#include "platform/standard_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "logtally/run.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/redirected_run.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::lineMode;
using testing_support::openPseudoTerminal;
using testing_support::PseudoTerminal;
using testing_support::readUntil;

// Runs body with the standard output on fd; returns its status.
int runWithStandardOutput(int fd) {
  int saved = ::dup(STDOUT_FILENO);
  ::dup2(fd, STDOUT_FILENO);
  int status = platform::runWithStandardHost(testing_support::drawScreenAndReport);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  return status;
}

TEST(StandardHost, RedirectedOutputGetsPlainMessageLinesAndTheReport) {
  testing_support::ScratchDirectory dir;
  int fd = ::open(dir.pathOf("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(runWithStandardOutput(fd), 7);
  ::close(fd);
  EXPECT_EQ(dir.read("out"), testing_support::kRedirectedScreenAndReport);
}

TEST(StandardHost, ClosedPipeDoesNotEndTheRun) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ::close(pipeFds[0]);
  EXPECT_EQ(runWithStandardOutput(pipeFds[1]), 7);
  ::close(pipeFds[1]);
  std::signal(SIGPIPE, SIG_DFL);
}

// ---------------------------------------------------------------------------

// logtally in an empty directory on the terminal: the configuration is
// missing, so it fails. In the background it runs as a job of its own
// process group; a job that stops (at the terminal it may not use) is ended
// and reported with status 70. The terminal type is the child's own: with
// the test's TERM unset or "dumb" (cron, a container) the run would rightly
// choose the plain console, which writes no colour reset.
pid_t startOnTerminal(const PseudoTerminal& pty, bool background) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::setenv("TERM", "xterm", 1);
  ::setsid();
  int slave = ::open(pty.slave.c_str(), O_RDWR);  // becomes the controlling terminal
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(slave, fd);
  if (slave > STDERR_FILENO) ::close(slave);
  if (!background) ::_exit(platform::runWithStandardHost(logtally::runLogtally));
  pid_t job = ::fork();
  if (job == 0) {
    ::setpgid(0, 0);
    ::_exit(platform::runWithStandardHost(logtally::runLogtally));
  }
  ::setpgid(job, job);
  int status = 0;
  ::waitpid(job, &status, WUNTRACED);
  if (WIFSTOPPED(status)) {
    ::kill(job, SIGKILL);
    ::waitpid(job, &status, 0);
    ::_exit(70);
  }
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 71);
}

enum class Ending { KeyPressed, Interrupted, Background };

struct KeyWaitCase {
  const char* name;
  Ending ending;
};

void PrintTo(const KeyWaitCase& c, std::ostream* out) { *out << c.name; }

class KeyWait : public ::testing::TestWithParam<KeyWaitCase> {};

TEST_P(KeyWait, OnlyInTheForegroundAndTheTerminalModeComesBack) {
  const KeyWaitCase& c = GetParam();
  testing_support::ScratchDirectory dir;
  PseudoTerminal pty = openPseudoTerminal();
  if (pty.master < 0) GTEST_SKIP() << "no pseudo-terminal";
  const tcflag_t before = lineMode(pty.master);
  ASSERT_EQ(before, ICANON | ECHO);
  const std::string prompt = "Hit any key to return to system";

  pid_t pid = startOnTerminal(pty, c.ending == Ending::Background);
  ASSERT_GT(pid, 0);
  std::string shown;
  int status = 0;
  if (c.ending == Ending::Background) {
    readUntil(pty.master, shown, [] { return false; });
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    EXPECT_EQ(shown.find(prompt), std::string::npos) << shown;
    EXPECT_NE(shown.find("File not found in line 1010"), std::string::npos) << shown;
  } else {
    // The key is struck once the wait has the terminal in single-key mode.
    ASSERT_TRUE(readUntil(pty.master, shown, [&] {
      return shown.find(prompt) != std::string::npos && lineMode(pty.master) == 0;
    })) << shown;
    std::size_t promptEnd = shown.find(prompt) + prompt.size();
    if (c.ending == Ending::KeyPressed) {
      ASSERT_EQ(::write(pty.master, "x", 1), 1);
    } else {
      ::kill(pid, SIGINT);
    }
    readUntil(pty.master, shown, [] { return false; });
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (c.ending == Ending::KeyPressed) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
      // Colours reset, the cursor below the prompt: the report stands on row
      // 11 under the frame, the prompt on row 13.
      EXPECT_NE(shown.find("\x1b[0m\x1b[13;1H", promptEnd), std::string::npos)
          << shown.substr(promptEnd);
    }
  }
  EXPECT_EQ(lineMode(pty.master), before);
  ::close(pty.master);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, KeyWait,
    ::testing::Values(KeyWaitCase{"KeyPressed", Ending::KeyPressed},
                      KeyWaitCase{"InterruptedDuringTheWait", Ending::Interrupted},
                      KeyWaitCase{"BackgroundJobDoesNotWait", Ending::Background}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

// Asks for the date while no file handle is free, and gives its day of the
// month as the status.
int dayWithNoHandleFree(platform::Host& host) {
  rlimit usual{0, 0};
  ::getrlimit(RLIMIT_NOFILE, &usual);
  rlimit none = usual;
  none.rlim_cur = 3;  // only the standard streams, which are open
  ::setrlimit(RLIMIT_NOFILE, &none);
  int day = host.today().day;
  // The sanitizers' own checks on the way out need handles.
  ::setrlimit(RLIMIT_NOFILE, &usual);
  return day;
}

// The day of the month offsetHours from UTC, now.
int dayAt(int offsetHours) {
  std::time_t now = std::time(nullptr) + offsetHours * 3600;
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  return utc.tm_mday;
}

// Zones 14 hours ahead of UTC and 11 behind it, without summer time: at any
// moment the day in one of them is not the day in UTC, which is what a zone
// that could not be read would give.
TEST(StandardHost, LocalDateIsTheZonesWithNoFileHandleFree) {
  struct Zone {
    const char* name;
    int offsetHours;
  };
  for (const Zone& zone : {Zone{"Pacific/Kiritimati", 14}, Zone{"Pacific/Pago_Pago", -11}}) {
    SCOPED_TRACE(zone.name);
    if (!std::filesystem::exists(std::string("/usr/share/zoneinfo/") + zone.name))
      GTEST_SKIP() << "no time zone data (Debian package tzdata)";
    for (int attempt = 0; attempt < 2; ++attempt) {
      int expected = dayAt(zone.offsetHours);
      pid_t pid = ::fork();
      if (pid == 0) {
        ::setenv("TZ", zone.name, 1);
        int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDOUT_FILENO);
        ::_exit(platform::runWithStandardHost(dayWithNoHandleFree));
      }
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
      if (dayAt(zone.offsetHours) != expected) continue;  // midnight passed there meanwhile
      EXPECT_EQ(WEXITSTATUS(status), expected);
      break;
    }
  }
}

}  // namespace
