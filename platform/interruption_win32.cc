// Implementation details: on Windows an interruption is a console control
// event (Ctrl-C, Ctrl-Break, the console window closed, the user logging
// off), and its handler runs on a thread of its own while the run goes on.
// The record is therefore guarded by a critical section: the run takes it to
// create and note a temporary, the handler takes it to put things right and
// never gives it back, so that no temporary is made after the clean-up. The
// handler then ends the process itself, with the status Windows gives a
// program stopped by Ctrl-C (Wine's default handler would give 0).
#include "platform/interruption.h"

#include <windows.h>

#include <atomic>
#include <cstring>

#include "platform/console_win32.h"
#include "platform/terminal.h"

namespace platform {
namespace {

// A run writes one file at a time; the spare places are for callers that
// keep more than one open.
constexpr int kTemporaryPlaces = 4;
constexpr std::size_t kLongestPath = 4096;

struct InterruptionRecord {
  CRITICAL_SECTION guard;
  struct Temporary {
    bool inUse;
    char path[kLongestPath];  // UTF-8
  };
  Temporary temporaries[kTemporaryPlaces];
  std::atomic<bool> terminalDrawn;
  std::atomic<int> lastDrawnRow;
};

// The one piece of global mutable state: the control handler has no other way in.
InterruptionRecord record;
std::atomic<bool> installed{false};

void writeAll(const char* bytes, std::size_t count) {
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD written;
  while (count > 0 && ::WriteFile(output, bytes, static_cast<DWORD>(count), &written, nullptr) &&
         written > 0) {
    bytes += written;
    count -= written;
  }
}

// Colours back to the console's own, and the cursor to the start of the line
// below the last drawn row, as a run that ends normally leaves it.
void resetTerminal(int lastDrawnRow) {
  char text[kTerminalResetRoom];
  writeAll(text, formatTerminalReset(lastDrawnRow, text));
}

void removeNotedTemporary(const char* path) {
  wchar_t wide[kLongestPath];
  int length = ::MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, static_cast<int>(kLongestPath));
  if (length > 0) ::DeleteFileW(wide);
}

BOOL WINAPI onConsoleControl(DWORD) {
  ::EnterCriticalSection(&record.guard);
  for (const InterruptionRecord::Temporary& temporary : record.temporaries) {
    if (temporary.inUse) removeNotedTemporary(temporary.path);
  }
  if (record.terminalDrawn) resetTerminal(record.lastDrawnRow);
  restoreConsole();
  ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace

void installInterruptionHandlers() {
  if (installed) return;
  ::InitializeCriticalSection(&record.guard);
  installed = true;
  ::SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

InterruptionsHeld::InterruptionsHeld() {
  if (installed) ::EnterCriticalSection(&record.guard);
}

InterruptionsHeld::~InterruptionsHeld() {
  if (installed) ::LeaveCriticalSection(&record.guard);
}

int noteTemporary(const char* path) {
  std::size_t length = std::strlen(path);
  if (length >= kLongestPath) return -1;
  InterruptionsHeld held;
  for (int note = 0; note < kTemporaryPlaces; ++note) {
    InterruptionRecord::Temporary& temporary = record.temporaries[note];
    if (temporary.inUse) continue;
    std::memcpy(temporary.path, path, length + 1);
    temporary.inUse = true;
    return note;
  }
  return -1;
}

void forgetTemporary(int note) {
  if (note < 0 || note >= kTemporaryPlaces) return;
  InterruptionsHeld held;
  record.temporaries[note].inUse = false;
}

void noteTerminalDrawing(int lastDrawnRow) {
  if (lastDrawnRow < 0) {
    record.terminalDrawn = false;
    return;
  }
  record.lastDrawnRow = lastDrawnRow;
  record.terminalDrawn = true;
}

}  // namespace platform
