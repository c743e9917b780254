// The standard host on Windows. On a Windows 10 console the screen is drawn
// as on a Linux terminal: ANSI sequences through the console's virtual
// terminal processing and UTF-8 output. The console's mode and output code
// page are put back on every way out, a console control event (Ctrl-C,
// Ctrl-Break, the window closed) included. Anywhere else (an older console,
// a pipe, a file) the run writes plain lines, in binary, so the bytes are the
// same as on Linux.
#include "platform/standard_host.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/console_win32.h"
#include "platform/interruption.h"
#include "platform/system_date.h"
#include "platform/terminal.h"

namespace platform {
namespace {

// A console that takes nothing more (a closed pipe, a full disk behind a
// redirection) is left behind: the run goes on without it.
void writeToStandardOutput(std::string_view bytes) {
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  while (!bytes.empty()) {
    DWORD n = 0;
    DWORD ask = bytes.size() > (1u << 20) ? (1u << 20) : static_cast<DWORD>(bytes.size());
    if (!::WriteFile(output, bytes.data(), ask, &n, nullptr) || n == 0) return;
    bytes.remove_prefix(n);
  }
}

bool isConsole(DWORD standardHandle) {
  DWORD mode;
  return ::GetConsoleMode(::GetStdHandle(standardHandle), &mode) != 0;
}

bool consoleIsInteractive() { return isConsole(STD_INPUT_HANDLE) && isConsole(STD_OUTPUT_HANDLE); }

}  // namespace

void useBinaryStandardStreams() {
  for (std::FILE* stream : {stdin, stdout, stderr}) ::_setmode(::_fileno(stream), _O_BINARY);
}

int runWithStandardHost(int (*body)(Host& host)) {
  loadLocalTimeZone();
  installInterruptionHandlers();
  // Text mode would write the report's CR LF as CR CR LF.
  useBinaryStandardStreams();
  // Destroyed last, after the screen's final drawing, on every way out.
  struct Restore {
    ~Restore() { restoreConsole(); }
  } restore;
  return runOnStandardOutput(body, {switchConsole(true) == ConsoleSwitch::Screen,
                                    writeToStandardOutput, consoleIsInteractive});
}

}  // namespace platform
