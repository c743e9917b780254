// The command line of logtally and tallyclear. A normal run takes no
// arguments. Two kinds ask for information instead of a run, and neither
// reads or writes any file: help (--help, -h, -?, /?, /h, /help) and
// --version, each in any letter case. The first of them on the line decides,
// whatever else stands there. Any other argument is, as far as the programs
// know, something a BBS host put on the event line (a node number, -N1): a
// program either runs without it and says so on the standard error, or, where
// a run destroys something, refuses to run at all.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace platform {

enum class OtherArguments { Ignore, Refuse };

// What a program's help says of it, besides the options that are the same
// for both: texts of whole lines, each ending in a line end.
struct Command {
  std::string_view name;
  std::string_view description;  // what it does and which files it changes
  std::string_view exitStatus;
  OtherArguments otherArguments;
};

// The exit status after an argument that was refused.
constexpr int kUsageErrorStatus = 2;

// What the command line asks for, decided before anything else happens.
struct CommandDecision {
  bool run = true;     // a normal run follows
  int status = 0;      // the exit status when none does
  std::string output;  // for the standard output
  std::string errors;  // for the standard error, written first
};

// args without the program name.
CommandDecision decideCommand(const Command& command, std::span<const std::string_view> args);

// An argument "--name=value" or "--name" as its name and the value after
// "=", if any.
struct LongOption {
  std::string_view name;
  std::optional<std::string_view> value;
};
LongOption splitLongOption(std::string_view arg);

// Whether the option has a value: its own after "=", else the argument after
// args[i], which i then moves past.
bool takeOptionValue(LongOption& option, std::span<const std::string_view> args, std::size_t& i);

// The help: synopsis, description, options, exit status, the manual page.
std::string usageText(const Command& command);

// The program's name and the version, one line.
std::string versionText(std::string_view name);

// Writes what the command line asks for and, when that is a run, runs body
// with the standard host. Returns the exit status.
int runCommand(const Command& command, int argc, char** argv, int (*body)(Host& host));

}  // namespace platform
