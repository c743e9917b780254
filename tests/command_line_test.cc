// The command lines of logtally and tallyclear as decisions: which arguments
// ask for help or the version and so stop any run, which ones logtally runs
// past with a warning and tallyclear refuses, and what the help tells.
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "logtally/command.h"
#include "tallyclear/command.h"

namespace {

using platform::Command;
using platform::CommandDecision;

enum class Shows { Nothing, Usage, Version };

struct Case {
  const Command& command;
  std::vector<std::string_view> args;
  bool run;
  int status;
  Shows output;
  std::string errors;
};

std::string expectedOutput(const Case& c) {
  switch (c.output) {
    case Shows::Usage:
      return platform::usageText(c.command);
    case Shows::Version:
      return platform::versionText(c.command.name);
    case Shows::Nothing:
      break;
  }
  return "";
}

std::string describe(const Case& c) {
  std::string text(c.command.name);
  for (std::string_view arg : c.args) text += " [" + std::string(arg) + "]";
  return text;
}

TEST(CommandLine, DecidesRunHelpVersionOrRefusal) {
  const Command& logtally = logtally::kCommand;
  const Command& tallyclear = tallyclear::kCommand;
  const std::string refused1 =
      "tallyclear: refusing to run with the argument \"1\"; nothing was changed\n"
      "Try 'tallyclear --help'.\n";
  const Case cases[] = {
      {logtally, {}, true, 0, Shows::Nothing, ""},
      {tallyclear, {}, true, 0, Shows::Nothing, ""},
      // Every spelling of help, in any letter case, for either program.
      {logtally, {"--help"}, false, 0, Shows::Usage, ""},
      {logtally, {"-H"}, false, 0, Shows::Usage, ""},
      {logtally, {"-?"}, false, 0, Shows::Usage, ""},
      {logtally, {"/?"}, false, 0, Shows::Usage, ""},
      {logtally, {"/h"}, false, 0, Shows::Usage, ""},
      {logtally, {"/HeLp"}, false, 0, Shows::Usage, ""},
      {tallyclear, {"--HELP"}, false, 0, Shows::Usage, ""},
      {tallyclear, {"/H"}, false, 0, Shows::Usage, ""},
      {logtally, {"--version"}, false, 0, Shows::Version, ""},
      {tallyclear, {"--Version"}, false, 0, Shows::Version, ""},
      // The first of them decides; nothing else is looked at then.
      {logtally, {"-N1", "--version", "--help"}, false, 0, Shows::Version, ""},
      {tallyclear, {"--bogus", "-h", "--version"}, false, 0, Shows::Usage, ""},
      // What a BBS host puts on the event line.
      {logtally, {"1"}, true, 0, Shows::Nothing, "logtally: ignoring argument \"1\"\n"},
      {logtally,
       {"-N1", "/B", ""},
       true,
       0,
       Shows::Nothing,
       "logtally: ignoring argument \"-N1\"\nlogtally: ignoring argument \"/B\"\n"
       "logtally: ignoring argument \"\"\n"},
      {logtally, {"a\nb\x7F"}, true, 0, Shows::Nothing, "logtally: ignoring argument \"a?b?\"\n"},
      // Near misses are other arguments.
      {logtally,
       {"-help", "--h", "help", "/?x", "--versions", "-v"},
       true,
       0,
       Shows::Nothing,
       "logtally: ignoring argument \"-help\"\nlogtally: ignoring argument \"--h\"\n"
       "logtally: ignoring argument \"help\"\nlogtally: ignoring argument \"/?x\"\n"
       "logtally: ignoring argument \"--versions\"\nlogtally: ignoring argument \"-v\"\n"},
      {tallyclear, {"1"}, false, 2, Shows::Nothing, refused1},
      {tallyclear, {"1", "--bogus"}, false, 2, Shows::Nothing, refused1},
      {tallyclear,
       {"-help"},
       false,
       2,
       Shows::Nothing,
       "tallyclear: refusing to run with the argument \"-help\"; nothing was changed\n"
       "Try 'tallyclear --help'.\n"},
  };
  for (const Case& c : cases) {
    CommandDecision decision = platform::decideCommand(c.command, c.args);
    EXPECT_EQ(decision.run, c.run) << describe(c);
    EXPECT_EQ(decision.status, c.status) << describe(c);
    EXPECT_EQ(decision.output, expectedOutput(c)) << describe(c);
    EXPECT_EQ(decision.errors, c.errors) << describe(c);
  }
}

TEST(CommandLine, HelpTellsWhatTheProgramDoesAndWhereToReadMore) {
  for (const Command* command : {&logtally::kCommand, &tallyclear::kCommand}) {
    const std::string name(command->name);
    std::string usage = platform::usageText(*command);
    EXPECT_EQ(usage.rfind("Usage: " + name + " [--help | --version]\n", 0), 0u) << usage;
    for (const char* needed : {"STATCFG.ZOV", "current directory", "Exit status:",
                               "-?, /?, /h, /help", "--version", "reads or writes any file"}) {
      EXPECT_NE(usage.find(needed), std::string::npos) << name << " lacks " << needed;
    }
    EXPECT_TRUE(usage.ends_with("See the manual page: man " + name + "\n")) << usage;
    // It must read on an 80-column terminal without wrapping.
    std::size_t start = 0;
    for (std::size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1)
      EXPECT_LT(end - start, 80u) << usage.substr(start, end - start);
    EXPECT_TRUE(std::regex_match(platform::versionText(name),
                                 std::regex(name + " [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << platform::versionText(name);
  }
}

}  // namespace
