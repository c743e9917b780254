// How the service's run ended, as systemd tells the steps after it
// (SERVICE_RESULT, EXIT_CODE, EXIT_STATUS; systemd.exec(5)), and the line
// that the done marker carries for it.
#pragma once

#include <functional>
#include <string>

namespace service {

// The value of an environment variable, or null where it is unset.
using Environment = std::function<const char*(const char*)>;
Environment processEnvironment();

struct RunOutcome {
  bool complete = false;
  // "OK 0"; "FAILED 1" with logtally's exit status; "FAILED SIGTERM" for a
  // run ended by a signal; "FAILED exit-code", systemd's word for the
  // result, when a step around the run failed or refused.
  std::string marker;
};

RunOutcome runOutcome(const Environment& environment);

}  // namespace service
