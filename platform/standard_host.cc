#include "platform/standard_host.h"

#include <chrono>

#include "platform/interruption.h"
#include "platform/key_wait.h"
#include "platform/system_date.h"
#include "platform/terminal.h"

namespace platform {
namespace {

// The DOS runtime's wait after a failure. The pause lets keys struck at the
// moment of the failure arrive, to be discarded with the others typed ahead.
void waitForKeyAfterFailure() {
  waitForKey({.pause = std::chrono::milliseconds(500), .discardTypedAhead = true});
}

int runWithConsole(int (*body)(Host& host), Console& console, bool (*consoleIsInteractive)()) {
  Host host{hostSystemCalls(), console, localDate, consoleIsInteractive, waitForKeyAfterFailure};
  return body(host);
}

}  // namespace

int runOnStandardOutput(int (*body)(Host& host), const StandardOutput& output) {
  if (!output.showsScreen) {
    PlainConsole console(output.write);
    return runWithConsole(body, console, output.consoleIsInteractive);
  }
  TerminalConsole console(output.write, monotonicNanoseconds, noteTerminalDrawing);
  int status;
  try {
    status = runWithConsole(body, console, output.consoleIsInteractive);
  } catch (...) {
    console.finish();
    throw;
  }
  console.finish();
  return status;
}

}  // namespace platform
