/*
 * Turns the unit's environment into command lines for the package's programs and runs them one
 * after another. A table ties each output's variable to its program and to a function that builds
 * the arguments; publishCommands walks it and keeps the outputs whose variable holds a path, while
 * metricsCommand builds its command apart from the table. Building starts nothing: runCommands
 * alone forks, waits and turns an unsuccessful end into a reason.
 */
#include "service/publish.h"

#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace service {
namespace {

// The bulletin as a web page, named as LOGTALLY_BBS says where it is set.
std::vector<std::string> pageArguments(const std::string& path, const Environment& environment) {
  std::vector<std::string> arguments = {"--html"};
  const char* board = environment("LOGTALLY_BBS");
  // No shell stands in between, so each value stays one argument: LOGTALLY_BBS set to Night Owl
  // gives --html, --bbs, Night Owl, --output and the path, with no quoting needed.
  if (board != nullptr && *board != '\0') arguments.insert(arguments.end(), {"--bbs", board});
  arguments.insert(arguments.end(), {"--output", path});
  return arguments;
}

// The board's figures as a page of charts, with the bulletin page's name
// where LOGTALLY_BBS sets one.
std::vector<std::string> dashboardArguments(const std::string& path,
                                            const Environment& environment) {
  std::vector<std::string> arguments = {"--format=html"};
  const char* board = environment("LOGTALLY_BBS");
  if (board != nullptr && *board != '\0') arguments.insert(arguments.end(), {"--board", board});
  arguments.insert(arguments.end(), {"--output", path});
  return arguments;
}

// The order matters: runCommands stops at the first failure, so a bulletinview that fails leaves
// the dashboard unwritten.
constexpr std::array kOutputs = {
    PublishOutput{"LOGTALLY_HTML", "bulletinview", pageArguments},
    PublishOutput{"LOGTALLY_DASHBOARD", "tallystats", dashboardArguments},
};

std::string commandText(const Command& command) {
  std::string text = command.program;
  for (const std::string& argument : command.arguments) text += " " + argument;
  return text;
}

}  // namespace

std::span<const PublishOutput> publishOutputs() { return kOutputs; }

std::vector<Command> publishCommands(const std::string& programs, const Environment& environment) {
  std::vector<Command> commands;
  for (const PublishOutput& output : publishOutputs()) {
    const char* path = environment(output.variable);
    if (path == nullptr || *path == '\0') continue;
    commands.push_back({programs + "/" + output.program, output.arguments(path, environment)});
  }
  return commands;
}

// The board's figures for node_exporter's textfile collector.
std::optional<Command> metricsCommand(const std::string& programs, const Environment& environment,
                                      bool complete) {
  const char* path = environment("LOGTALLY_METRICS");
  if (path == nullptr || *path == '\0') return std::nullopt;
  return Command{programs + "/tallystats",
                 {"--format=prometheus", complete ? "--last-run=complete" : "--last-run=failed",
                  "--output", path}};
}

bool runCommands(const std::vector<Command>& commands, std::string& reason) {
  for (const Command& command : commands) {
    // The pointers borrow the strings of command, which must stay unchanged until the child has
    // called execv; the null at the end is how execv finds the last argument.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(command.program.c_str()));
    for (const std::string& argument : command.arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = ::fork();
    if (child < 0) {
      reason = commandText(command) + ": cannot start: " + std::strerror(errno);
      return false;
    }
    if (child == 0) {
      ::execv(argv[0], argv.data());
      // Reached only when execv has failed. _exit skips the exit handlers and stdio buffers
      // inherited from the parent, which then reports exit status 127.
      std::string said = command.program + ": cannot start: " + std::strerror(errno) + "\n";
      [[maybe_unused]] ssize_t ignored = ::write(2, said.data(), said.size());
      ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
      if (errno != EINTR) {
        reason = commandText(command) + ": cannot wait for it: " + std::strerror(errno);
        return false;
      }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) continue;
    if (WIFEXITED(status)) {
      reason = commandText(command) + ": exit status " + std::to_string(WEXITSTATUS(status));
    } else {
      // sigabbrev_np gives the name without SIG, such as TERM, and null for a number it does not
      // know, which becomes a question mark.
      reason = commandText(command) + ": ended by signal " +
               std::string(sigabbrev_np(WTERMSIG(status)) ? sigabbrev_np(WTERMSIG(status)) : "?");
    }
    return false;
  }
  return true;
}

}  // namespace service
