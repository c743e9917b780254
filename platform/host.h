// Everything a run takes from the host, bundled so that tests can give a run
// an in-memory screen, a fixed date and a file layer that fails on demand.
#pragma once

#include <chrono>
#include <functional>
#include <string_view>

#include "platform/board_lock.h"
#include "platform/console.h"
#include "platform/system_calls.h"
#include "platform/system_date.h"
#include "platform/viewer_host.h"

namespace platform {

struct Host {
  SystemCalls& calls;
  Console& console;
  std::function<CalendarDate()> today;
  // True when standard input and standard output are both the console.
  std::function<bool()> consoleIsInteractive;
  // Pauses briefly, discards typed-ahead keys and waits for one key, unechoed.
  std::function<void()> waitForKey;
  // How long a run waits for another run that holds the board lock.
  std::chrono::milliseconds boardLockWait = kBoardLockWait;
  // The local clock, for the time a run's history rows carry.
  std::function<LocalTime()> now = localTime;
  // A warning that does not stop the run, for standard error (one line, with
  // its line end).
  std::function<void(std::string_view)> warn = writeStandardError;
};

}  // namespace platform
