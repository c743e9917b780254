// What the service publishes after a complete run, each output named by an
// environment variable of the unit (its drop-in) and written by one of the
// package's programs; the metrics, which follow every run, are the end
// step's. An output whose variable is unset is left out; the
// outputs are written in the table's order, and the first that fails fails
// the step.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "service/run_outcome.h"

namespace service {

// A program of the package's programs' directory and its arguments.
struct Command {
  std::string program;
  std::vector<std::string> arguments;
};

struct PublishOutput {
  // Holds the output's path; unset or empty, the output is left out.
  const char* variable;
  const char* program;
  // The program's arguments for the output at path.
  std::vector<std::string> (*arguments)(const std::string& path, const Environment& environment);
};

// Every output, in the order of their writing.
std::span<const PublishOutput> publishOutputs();

// The commands that publish what the environment names, in order, their
// programs in programs.
std::vector<Command> publishCommands(const std::string& programs, const Environment& environment);

// The command that writes the board's metrics after a run, complete or
// failed, where LOGTALLY_METRICS names their file: tallystats with
// --last-run, so that monitoring sees a failed run and the figures of the
// last complete one.
std::optional<Command> metricsCommand(const std::string& programs, const Environment& environment,
                                      bool complete);

// Runs each command in turn, waiting for each; false with the reason at the
// first that cannot start or ends unsuccessfully.
bool runCommands(const std::vector<Command>& commands, std::string& reason);

}  // namespace service
