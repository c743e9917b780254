/*
 * Reads systemd's result variables through a lookup function passed in and reduces them to a
 * success flag and one marker text.
 */
#include "service/run_outcome.h"

#include <cstdlib>
#include <string_view>

namespace service {

Environment processEnvironment() {
  return [](const char* name) { return static_cast<const char*>(std::getenv(name)); };
}

RunOutcome runOutcome(const Environment& environment) {
  auto value = [&](const char* name, std::string_view unset) {
    const char* text = environment(name);
    return std::string(text != nullptr ? std::string_view(text) : unset);
  };
  std::string result = value("SERVICE_RESULT", "unknown");
  std::string exitCode = value("EXIT_CODE", "");
  std::string exitStatus = value("EXIT_STATUS", "0");
  RunOutcome outcome;
  if (result == "success") {
    outcome.complete = true;
    outcome.marker = "OK 0";
  } else if (exitCode == "exited" && exitStatus != "0") {
    outcome.marker = "FAILED " + exitStatus;
  } else if (exitCode == "killed" || exitCode == "dumped") {
    outcome.marker = "FAILED SIG" + exitStatus;
  } else {
    // Also reached when the run exited with 0 but the result is not success: exit-code, exited and
    // 0 give FAILED exit-code. With none of the variables set it is FAILED unknown.
    outcome.marker = "FAILED " + result;
  }
  return outcome;
}

}  // namespace service
