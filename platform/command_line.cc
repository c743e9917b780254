#include "platform/command_line.h"

#include <cstdio>
#include <vector>

#include "platform/dos_path.h"
#include "platform/echoed_text.h"
#include "platform/standard_host.h"
#include "platform/version.h"

namespace platform {
namespace {

constexpr std::string_view kHelpArguments[] = {"--help", "-h", "-?", "/?", "/h", "/help"};
constexpr std::string_view kVersionArgument = "--version";
constexpr std::string_view kOptions =
    "  -h, --help   show this help and exit (also -?, /?, /h, /help, in any case)\n"
    "  --version    show the version and exit\n"
    "Neither option reads or writes any file.\n";

bool asksForHelp(std::string_view arg) {
  for (std::string_view help : kHelpArguments) {
    if (equalIgnoringAsciiCase(arg, help)) return true;
  }
  return false;
}

// A control character in an argument would break the message's one line,
// or reach the terminal as a command.
// Built by appending: GCC 12 warns (-Wrestrict) of a false overlap in
// "\"" + string&& at -O2.
std::string quoted(std::string_view arg) {
  std::string text(1, '"');
  text += maskControls(arg);
  text += '"';
  return text;
}

void writeAll(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

CommandDecision decideCommand(const Command& command, std::span<const std::string_view> args) {
  for (std::string_view arg : args) {
    if (asksForHelp(arg)) return {false, 0, usageText(command), ""};
    if (equalIgnoringAsciiCase(arg, kVersionArgument))
      return {false, 0, versionText(command.name), ""};
  }
  const std::string name(command.name);
  CommandDecision decision;
  for (std::string_view arg : args) {
    if (command.otherArguments == OtherArguments::Refuse) {
      return {false, kUsageErrorStatus, "",
              name + ": refusing to run with the argument " + quoted(arg) +
                  "; nothing was changed\nTry '" + name + " --help'.\n"};
    }
    decision.errors += name + ": ignoring argument " + quoted(arg) + "\n";
  }
  return decision;
}

LongOption splitLongOption(std::string_view arg) {
  LongOption option{arg.substr(0, arg.find('=')), std::nullopt};
  if (option.name.size() < arg.size()) option.value = arg.substr(option.name.size() + 1);
  return option;
}

bool takeOptionValue(LongOption& option, std::span<const std::string_view> args, std::size_t& i) {
  if (option.value) return true;
  if (i + 1 >= args.size()) return false;
  option.value = args[++i];
  return true;
}

std::string usageText(const Command& command) {
  const std::string name(command.name);
  std::string text = "Usage: " + name + " [--help | --version]\n";
  text += command.description;
  text += "\n";
  text += kOptions;
  text += command.otherArguments == OtherArguments::Ignore
              ? "Any other argument (a node number, -N1) is ignored, with a warning on\n"
                "standard error.\n"
              : "Any other argument is refused, and then nothing is written.\n";
  text += "\n";
  text += command.exitStatus;
  return text + "See the manual page: man " + name + "\n";
}

std::string versionText(std::string_view name) {
  return std::string(name) + " " + std::string(kVersion) + "\n";
}

int runCommand(const Command& command, int argc, char** argv, int (*body)(Host& host)) {
  useBinaryStandardStreams();
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  CommandDecision decision = decideCommand(command, args);
  writeAll(stderr, decision.errors);
  if (decision.run) return runWithStandardHost(body);
  writeAll(stdout, decision.output);
  return decision.status;
}

}  // namespace platform
