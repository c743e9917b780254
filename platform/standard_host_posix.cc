#include "platform/standard_host.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/interruption.h"
#include "platform/system_date.h"
#include "platform/terminal.h"

namespace platform {
namespace {

// A console that takes nothing more (a closed pipe, a full disk behind a
// redirection) is left behind: the run goes on without it.
void writeToStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

TerminalFacts standardOutputFacts() {
  TerminalFacts facts;
  facts.isTerminal = ::isatty(STDOUT_FILENO);
  if (const char* term = std::getenv("TERM")) facts.term = term;
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
    facts.rows = size.ws_row;
    facts.columns = size.ws_col;
  }
  return facts;
}

// A background job must not stop at the prompt: reading the terminal, or
// changing its mode, would stop the whole job.
bool consoleIsInteractive() {
  return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO) &&
         ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
}

}  // namespace

// POSIX streams have no text mode.
void useBinaryStandardStreams() {}

int runWithStandardHost(int (*body)(Host& host)) {
  // Before any file is opened: with no handle free later, the date would be UTC.
  loadLocalTimeZone();
  installInterruptionHandlers();
  // A closed standard output must not end the run before the statistics are saved.
  std::signal(SIGPIPE, SIG_IGN);
  return runOnStandardOutput(body, {chooseConsoleForm(standardOutputFacts()) == ConsoleForm::Screen,
                                    writeToStandardOutput, consoleIsInteractive});
}

}  // namespace platform
