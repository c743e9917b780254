// windows.h first: the other Windows headers build on it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "platform/viewer_host.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/console_win32.h"
#include "platform/dos_path_win32.h"
#include "platform/interruption.h"

namespace platform {
namespace {

std::string utf8FromWide(const wchar_t* text) {
  int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return "";
  std::string utf8(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  utf8.pop_back();
  return utf8;
}

std::wstring wideFromUtf8(const std::string& text) {
  int size =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// The C library's words for the usual reasons, as the Linux build gives them.
std::string reasonFor(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
      return std::strerror(ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return std::strerror(EACCES);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return std::strerror(ENOSPC);
    default:
      return std::strerror(EIO);
  }
}

// False, with the Win32 error, when the bytes cannot all be written.
bool writeAll(DWORD standardHandle, std::string_view bytes, DWORD& error) {
  HANDLE stream = ::GetStdHandle(standardHandle);
  while (!bytes.empty()) {
    DWORD n = 0;
    DWORD ask = bytes.size() > (1u << 20) ? (1u << 20) : static_cast<DWORD>(bytes.size());
    if (!::WriteFile(stream, bytes.data(), ask, &n, nullptr)) {
      error = ::GetLastError();
      return false;
    }
    // A write that takes nothing of a non-empty buffer is a full device.
    if (n == 0) {
      error = ERROR_DISK_FULL;
      return false;
    }
    bytes.remove_prefix(n);
  }
  return true;
}

}  // namespace

std::vector<std::string> viewerArguments(int, char**) {
  // The narrow arguments are in the ANSI code page; the wide ones hold
  // every character as typed.
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(utf8FromWide(wide[i]));
  ::LocalFree(wide);
  return args;
}

ReadResult readWholeFile(SystemCalls& calls, const std::string& path, std::size_t largest,
                         std::string& bytes, std::string& reason) {
  std::wstring widePath = wideFromUtf8(path);
  // Checked before opening, since opening some devices does something.
  if (namesWindowsDevice(path)) {
    reason = "a device, not a file";
    return ReadResult::Failed;
  }
  std::uint32_t attributes = calls.getFileAttributes(widePath.c_str());
  if (attributes != kInvalidAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    reason = std::strerror(EISDIR);
    return ReadResult::Failed;
  }
  Handle file = calls.createFile(widePath.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (file == kInvalidHandle) {
    reason = reasonFor(::GetLastError());
    return ReadResult::Failed;
  }
  auto fail = [&](DWORD error) {
    reason = reasonFor(error);
    calls.closeHandle(file);
    return ReadResult::Failed;
  };
  // A file on a disk or a pipe, nothing else.
  OpenFileFacts facts;
  if (!calls.fileFacts(file, facts)) return fail(::GetLastError());
  if (!facts.onDisk && ::GetFileType(static_cast<HANDLE>(file)) != FILE_TYPE_PIPE) {
    calls.closeHandle(file);
    reason = "a device, not a file";
    return ReadResult::Failed;
  }
  if (facts.onDisk && (facts.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    calls.closeHandle(file);
    reason = std::strerror(EISDIR);
    return ReadResult::Failed;
  }
  if (facts.onDisk && facts.size > largest) {
    calls.closeHandle(file);
    return ReadResult::TooLarge;
  }
  // Pipes tell no size: the reading itself stops past the limit.
  bytes.clear();
  char buffer[65536];
  for (;;) {
    std::uint32_t got = 0;
    if (!calls.readFile(file, buffer, sizeof buffer, got)) {
      DWORD error = ::GetLastError();
      if (error == ERROR_BROKEN_PIPE) break;  // the writing end of a pipe closed
      return fail(error);
    }
    if (got == 0) break;
    bytes.append(buffer, got);
    if (bytes.size() > largest) {
      calls.closeHandle(file);
      return ReadResult::TooLarge;
    }
  }
  calls.closeHandle(file);
  return ReadResult::Read;
}

WriteResult writeStandardOutput(std::string_view bytes, std::string& reason) {
  DWORD error = 0;
  if (writeAll(STD_OUTPUT_HANDLE, bytes, error)) return WriteResult::Written;
  if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE) return WriteResult::NobodyReading;
  reason = reasonFor(error);
  return WriteResult::Failed;
}

void writeStandardError(std::string_view bytes) {
  DWORD ignored;
  writeAll(STD_ERROR_HANDLE, bytes, ignored);
}

// A terminal here is a console that takes ANSI sequences.
bool standardOutputIsTerminal() {
  DWORD mode;
  return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) &&
         (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

bool standardInputIsTerminal() {
  DWORD mode;
  return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

int runWithViewerHost(int (*body)(const std::vector<std::string>& args),
                      const std::vector<std::string>& args) {
  installInterruptionHandlers();
  struct Restore {
    ~Restore() { restoreConsole(); }
  } restore;
  switchConsole(false);
  return body(args);
}

}  // namespace platform
