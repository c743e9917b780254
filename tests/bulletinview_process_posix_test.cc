// bulletinview as a process: exit statuses, what goes to standard error, and
// the output with standard output a file (no terminal, so no colours and no
// waiting at a pause), a full device or a pipe that its reader has closed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>

#include "tests/support/test_support.h"

namespace {

using testing_support::ScratchDirectory;

using Outcome = testing_support::ProcessOutcome;

Outcome run(const ScratchDirectory& dir, const std::string& arguments) {
  return testing_support::runApart(dir.path(), BULLETINVIEW_BINARY " " + arguments);
}

// The same with standard output going where redirection sends it: a file or
// device (">/dev/full") or a pipe ("| true"). out stays empty.
Outcome runInto(const ScratchDirectory& dir, const std::string& arguments,
                const std::string& redirection) {
  std::string status = dir.path() + ".status", err = dir.path() + ".err";
  std::string line = "cd '" + dir.path() + "' && { " BULLETINVIEW_BINARY " " + arguments +
                     " </dev/null 2>'" + err + "'; echo $? >'" + status + "'; } " + redirection;
  // The shell's own status is the redirection's; the program's is in the file.
  [[maybe_unused]] int shell = std::system(line.c_str());
  std::string code = testing_support::takeFile(status);
  return {code.empty() ? -1 : std::stoi(code), "", testing_support::takeFile(err)};
}

TEST(ViewerProcess, FileProblemsExitWithOne) {
  ScratchDirectory dir;
  Outcome missing = run(dir, "NOPE.BBS");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "bulletinview: cannot read NOPE.BBS: No such file or directory\n");
  EXPECT_EQ(missing.out, "");

  dir.write("SUB/x", "");
  Outcome directory = run(dir, "SUB");
  EXPECT_EQ(directory.status, 1);
  EXPECT_EQ(directory.err, "bulletinview: cannot read SUB: Is a directory\n");
}

TEST(ViewerProcess, BadCommandLinesExitWithTwo) {
  ScratchDirectory dir;
  dir.write("B.BBS", "@0B@x\r\n");
  for (const char* arguments : {"--bogus B.BBS", "B.BBS B.BBS", "--date 13-01-2026 B.BBS",
                                "--color=rainbow B.BBS", "B.BBS --output"}) {
    Outcome outcome = run(dir, arguments);
    EXPECT_EQ(outcome.status, 2) << arguments;
    EXPECT_EQ(outcome.err.rfind("bulletinview: ", 0), 0u) << arguments << ": " << outcome.err;
    EXPECT_NE(outcome.err.find("Try 'bulletinview --help'."), std::string::npos) << arguments;
    EXPECT_EQ(outcome.out, "") << arguments;
  }
  EXPECT_NE(run(dir, "--bogus B.BBS").err.find("unknown option '--bogus'"), std::string::npos);
}

TEST(ViewerProcess, HelpGoesToStandardOutput) {
  ScratchDirectory dir;
  Outcome help = run(dir, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: bulletinview [--html]", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
}

TEST(ViewerProcess, VersionGoesToStandardOutput) {
  ScratchDirectory dir;
  Outcome version = run(dir, "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_match(version.out, std::regex("bulletinview [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.out;
  EXPECT_EQ(version.err, "");
}

TEST(ViewerProcess, TextWithoutCodesIsShownWithAWarning) {
  ScratchDirectory dir;
  dir.write("README.TXT", "just text\r\nand @ sign\r\n");
  Outcome outcome = run(dir, "README.TXT");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "just text\nand @ sign\n");
  EXPECT_EQ(outcome.err,
            "bulletinview: warning: README.TXT holds no display codes; is it a bulletin?\n");
}

TEST(ViewerProcess, PipedOutputIsPlainUnlessColoursAreAskedFor) {
  ScratchDirectory dir;
  dir.write("B.BBS", "@CLS@@0B@@BBS@ @DATE@ @0@0B@x\r\n@PAUSE@\r\n@CLS@\xC9\xCD\xBB\r\n");
  Outcome plain = run(dir, "--date 03-12-2026 --bbs 'Harbor Lights' B.BBS");
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.out, "Harbor Lights 03-12-2026 @0x\nPress any key\n╔═╗\n");

  Outcome colored = run(dir, "--color=always --date 03-12-2026 B.BBS");
  EXPECT_EQ(colored.status, 0);
  EXPECT_EQ(colored.out.rfind("\x1b[96;40mBBS 03-12-2026 @0x\x1b[37;40m", 0), 0u) << colored.out;

  Outcome html = run(dir, "--html --date 03-12-2026 B.BBS");
  EXPECT_EQ(html.status, 0);
  EXPECT_EQ(html.out.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.out.find("<title>B.BBS</title>"), std::string::npos);
}

// The page's title is the board's name: --bbs, or else the title of the
// configuration whose bulletin it shows, code page 437 in UTF-8; a file
// named on the command line without --bbs gives its own name.
TEST(ViewerProcess, PageTitleIsTheBoardsName) {
  ScratchDirectory dir;
  dir.write("B.BBS", "@CLS@@0B@@BBS@\r\n");
  dir.write("STATCFG.ZOV", testing_support::dosLines({"Caf\x82 <Quay> & \"Co\"", "spare", "0",
                                                      "STATS.DAT", "B.BBS", "D", "ACTIVITY.LOG"}));
  struct Case {
    const char* arguments;
    const char* title;
  };
  const Case cases[] = {
      {"--html B.BBS", "B.BBS"},
      {"--html", "Café &lt;Quay&gt; &amp; &quot;Co&quot;"},
      {"--html --bbs 'Harbor & Lights'", "Harbor &amp; Lights"},
      {"--html --bbs 'Harbor' B.BBS", "Harbor"},
      {"--html --bbs '' B.BBS", "B.BBS"},
  };
  for (const Case& c : cases) {
    Outcome html = run(dir, std::string("--date 03-12-2026 ") + c.arguments);
    EXPECT_EQ(html.status, 0) << c.arguments << ": " << html.err;
    EXPECT_NE(html.out.find(std::string("<title>") + c.title + "</title>\n"), std::string::npos)
        << c.arguments << ":\n"
        << html.out.substr(0, 200);
  }
}

TEST(ViewerProcess, OutputThatCannotBeWrittenExitsWithOne) {
  ScratchDirectory dir;
  dir.write("B.BBS", "@CLS@@0B@x\r\n@PAUSE@\r\n@CLS@y\r\n");
  for (const char* arguments : {"B.BBS", "--html B.BBS", "--color=always B.BBS", "--help"}) {
    Outcome outcome = runInto(dir, arguments, ">/dev/full");
    EXPECT_EQ(outcome.status, 1) << arguments;
    EXPECT_EQ(outcome.err, "bulletinview: cannot write the output: No space left on device\n")
        << arguments;
  }
}

TEST(ViewerProcess, ClosedPipeEndsQuietlyWithZero) {
  // Far more output than a pipe holds, so writing must meet the closed end.
  ScratchDirectory dir;
  std::string bulletin;
  for (int i = 0; i < 50000; ++i) bulletin += "@0B@line\r\n";
  dir.write("B.BBS", bulletin);
  for (const char* arguments : {"B.BBS", "--html B.BBS"}) {
    Outcome outcome = runInto(dir, arguments, "| true");
    EXPECT_EQ(outcome.status, 0) << arguments;
    EXPECT_EQ(outcome.err, "") << arguments;
  }
}

TEST(ViewerProcess, InputLargerThanSixteenMebibytesIsRefused) {
  constexpr std::size_t kLimit = 16 * 1024 * 1024;
  ScratchDirectory dir;
  dir.write("EXACT.BBS", "@0B@" + std::string(kLimit - 4, 'x'));
  dir.write("LARGER.BBS", "@0B@" + std::string(kLimit - 3, 'x'));
  Outcome exact = run(dir, "--color=never EXACT.BBS");
  EXPECT_EQ(exact.status, 0);
  EXPECT_EQ(exact.err, "");
  // Rows of 80 characters and a line end each.
  EXPECT_EQ(exact.out.size(), (kLimit - 4) / 80 * 81 + (kLimit - 4) % 80 + 1);
  Outcome refused = run(dir, "LARGER.BBS");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "bulletinview: cannot read LARGER.BBS: larger than 16 MiB; a bulletin is a few KiB\n");
  EXPECT_EQ(refused.out, "");
  // A pipe tells no size: the reading stops past the limit.
  Outcome piped = testing_support::runApart(
      dir.path(), "{ head -c 17000000 /dev/zero | " BULLETINVIEW_BINARY " /dev/stdin; }");
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.err,
            "bulletinview: cannot read /dev/stdin: larger than 16 MiB; a bulletin is a few KiB\n");
}

// Devices are refused before they are opened, since opening some does
// something (/dev/tty without a terminal would fail in the open itself).
TEST(ViewerProcess, DevicesAreRefusedBeforeTheyAreOpened) {
  ScratchDirectory dir;
  for (const char* device : {"/dev/null", "/dev/zero", "/dev/tty"}) {
    Outcome outcome = run(dir, device);
    EXPECT_EQ(outcome.status, 1) << device;
    EXPECT_EQ(outcome.err, std::string("bulletinview: cannot read ") + device +
                               ": a device or socket, not a file\n");
    EXPECT_EQ(outcome.out, "") << device;
  }
}

// Pipes are read as files are; a FIFO that nobody writes reads as empty at
// once, where opening it would wait for a writer for ever.
TEST(ViewerProcess, PipesAreReadAndAFifoWithoutAWriterEndsAtOnce) {
  ScratchDirectory dir;
  Outcome piped = testing_support::runApart(
      dir.path(), "{ printf '@0B@piped\\r\\n' | " BULLETINVIEW_BINARY " /dev/stdin; }");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, "piped\n");
  ASSERT_EQ(std::system(("mkfifo '" + dir.pathOf("FIFO") + "'").c_str()), 0);
  auto start = std::chrono::steady_clock::now();
  Outcome fifo = testing_support::runApart(dir.path(), "timeout 20 " BULLETINVIEW_BINARY " FIFO");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(fifo.status, 0);
  EXPECT_EQ(fifo.out, "");
  EXPECT_EQ(fifo.err, "bulletinview: warning: FIFO holds no display codes; is it a bulletin?\n");
}

// The largest memory the program took, in KiB, showing file with arguments
// and its output thrown away; -1 when it did not exit with 0. Measured by
// time(1): a process started from this one would count this one's memory
// as its own.
long peakMemory(const ScratchDirectory& dir, const std::string& file, const char* arguments) {
  std::string report = dir.path() + ".time";
  std::string line = "/usr/bin/time -f %M -o '" + report + "' " BULLETINVIEW_BINARY " " +
                     arguments + " '" + file + "' </dev/null >/dev/null 2>&1";
  int raw = std::system(line.c_str());
  std::string peak = testing_support::takeFile(report);
  if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0 || peak.empty()) return -1;
  return std::stol(peak);
}

TEST(ViewerProcess, MemoryStaysNearTheSizeOfTheInput) {
  // Line ends only: as many screen rows of 80 cells, and some 100 bytes of
  // output for each. Rows are handed on and output is written as they are
  // made, so the program needs little more than the file itself, where
  // keeping the screens and the page took some 400 times as much.
#ifdef LOGTALLY_SANITIZED
  // Smaller for the slow build; the sanitizers add their shadow memory.
  constexpr std::size_t kInput = 256 * 1024;
  constexpr long kMostKiB = 48 * 1024;
#else
  constexpr std::size_t kInput = 2 * 1024 * 1024;
  constexpr long kMostKiB = 32 * 1024;
#endif
  if (std::system("test -x /usr/bin/time") != 0)
    GTEST_SKIP() << "/usr/bin/time is not installed (Debian package time)";
  ScratchDirectory dir;
  dir.write("ROWS.BBS", "@0B@" + std::string(kInput - 4, '\n'));
  for (const char* arguments : {"--html", "--color=always"}) {
    long peak = peakMemory(dir, "ROWS.BBS", arguments);
    EXPECT_GT(peak, 0) << arguments;
    EXPECT_LT(peak, kMostKiB) << arguments;
  }
}

}  // namespace
