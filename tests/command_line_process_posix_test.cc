// The programs' arguments as processes, in a copy of the example board: help
// and the version change no file, tallyclear refuses what it does not take
// and changes no file either, and logtally runs past what a BBS host passes
// exactly as it runs without arguments, with one warning line for each.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "logtally/command.h"
#include "platform/command_line.h"
#include "tallyclear/command.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::ScratchDirectory;

using Outcome = testing_support::ProcessOutcome;

// Runs program with args, each passed as it stands (no shell globbing of "/?").
// The program's command may put an emulator before it.
Outcome run(const std::string& board, const std::string& program,
            const std::vector<std::string>& args) {
  std::string command = program;
  for (const std::string& arg : args) command += " '" + arg + "'";
  return testing_support::runApart(board, command);
}

// Every file under dir, by its path, with its bytes.
std::map<std::string, std::string> filesUnder(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    std::string path = entry.path().string();
    std::ifstream in(path, std::ios::binary);
    files[path.substr(dir.size())] = entry.is_regular_file()
                                         ? std::string(std::istreambuf_iterator<char>(in), {})
                                         : "(directory)";
  }
  return files;
}

std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += " " + arg;
  return text;
}

TEST(CommandLineProcess, HelpAndVersionChangeNoFile) {
  struct Case {
    const platform::Command& command;
    const char* program;
    std::vector<std::string> args;
    bool version;
  };
  const Case cases[] = {
      {logtally::kCommand, LOGTALLY_BINARY, {"--help"}, false},
      {logtally::kCommand, LOGTALLY_BINARY, {"/?"}, false},
      {logtally::kCommand, LOGTALLY_BINARY, {"--version"}, true},
      {logtally::kCommand, LOGTALLY_BINARY, {"-N1", "-h"}, false},
      {tallyclear::kCommand, TALLYCLEAR_BINARY, {"--help"}, false},
      {tallyclear::kCommand, TALLYCLEAR_BINARY, {"/H"}, false},
      {tallyclear::kCommand, TALLYCLEAR_BINARY, {"--version"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + joined(c.args));
    ScratchDirectory dir;
    std::string board = testing_support::copyExampleBoard(dir);
    std::map<std::string, std::string> before = filesUnder(board);
    Outcome outcome = run(board, c.program, c.args);
    EXPECT_EQ(outcome.status, 0);
    if (c.version) {
      EXPECT_TRUE(std::regex_match(
          outcome.out, std::regex(std::string(c.command.name) + " [0-9]+\\.[0-9]+\\.[0-9]+\n")))
          << outcome.out;
    } else {
      EXPECT_EQ(outcome.out, platform::usageText(c.command));
    }
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(filesUnder(board), before);
  }
}

TEST(CommandLineProcess, TallyclearRefusesOtherArgumentsAndChangesNoFile) {
  for (const std::string arg : {"--bogus", "1", "-N1"}) {
    SCOPED_TRACE(arg);
    ScratchDirectory dir;
    std::string board = testing_support::copyExampleBoard(dir);
    std::map<std::string, std::string> before = filesUnder(board);
    Outcome outcome = run(board, TALLYCLEAR_BINARY, {arg});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "tallyclear: refusing to run with the argument \"" + arg +
                               "\"; nothing was changed\nTry 'tallyclear --help'.\n");
    EXPECT_EQ(filesUnder(board), before);
  }
}

TEST(CommandLineProcess, LogtallyRunsPastOtherArgumentsAsWithout) {
  ScratchDirectory plainDir;
  std::string plainBoard = testing_support::copyExampleBoard(plainDir);
  Outcome plain = run(plainBoard, LOGTALLY_BINARY, {});
  ASSERT_EQ(plain.status, 0) << plain.out;
  ASSERT_TRUE(plain.out.ends_with("Tallivox Complete, Returning to BBS\n")) << plain.out;
  std::map<std::string, std::string> written = filesUnder(plainBoard);
  ASSERT_EQ(written.count("/BULLETIN.BBS"), 1u);

  struct Case {
    std::vector<std::string> args;
    std::string warnings;
  };
  const Case cases[] = {
      {{"1"}, "logtally: ignoring argument \"1\"\n"},
      {{"-N1"}, "logtally: ignoring argument \"-N1\"\n"},
      {{"2", "-N2"}, "logtally: ignoring argument \"2\"\nlogtally: ignoring argument \"-N2\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args));
    ScratchDirectory dir;
    std::string board = testing_support::copyExampleBoard(dir);
    Outcome outcome = run(board, LOGTALLY_BINARY, c.args);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, plain.out);
    EXPECT_EQ(outcome.err, c.warnings);
    EXPECT_EQ(filesUnder(board), written);
  }
}

}  // namespace
