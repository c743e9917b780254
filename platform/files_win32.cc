// Files through Win32, always in binary: CR LF and character 26 are the
// readers' business. The save writes a temporary beside the target, flushes
// it to the disk, gives it the target's attributes and moves it over the
// target with MoveFileExW. ReplaceFileW is not used: it can fail half-way
// with the old file renamed away. The temporary stays open, sharing only
// deletion, until it has been moved, so that the leftover cleanup of
// another run, which opens sharing nothing, finds it live.
#include "platform/files_win32.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/dos_path_win32.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/interruption.h"
#include "platform/temporary_names.h"

namespace platform {
namespace {

// The longest name an entry of a directory takes, in UTF-16 units.
constexpr std::size_t kNameMax = 255;

// One Win32 call moves at most this many bytes.
constexpr std::size_t kLargestTransfer = 1u << 30;

// A target that another program holds open (a node showing the bulletin)
// is tried again for about a second: when it is first opened to test it,
// and again when it is replaced.
constexpr int kHeldAttempts = 20;
constexpr std::uint32_t kHeldPause = 50;

constexpr std::uint32_t kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

[[noreturn]] void raiseLastError() { raise(dosMessageOf(::GetLastError())); }

class HostInputFile final : public InputFile {
 public:
  HostInputFile(SystemCalls& calls, Handle file, std::uint64_t size, std::int64_t modified)
      : calls_(calls), file_(file), size_(size), modified_(modified) {}
  ~HostInputFile() override { calls_.closeHandle(file_); }
  HostInputFile(const HostInputFile&) = delete;
  HostInputFile& operator=(const HostInputFile&) = delete;

  std::size_t read(char* buffer, std::size_t count) override {
    std::size_t done = 0;
    while (done < count) {
      std::uint32_t n = 0;
      std::size_t ask = std::min(count - done, kLargestTransfer);
      if (!calls_.readFile(file_, buffer + done, static_cast<std::uint32_t>(ask), n)) {
        raiseLastError();
      }
      if (n == 0) break;
      done += n;
    }
    return done;
  }
  std::size_t readAt(char* buffer, std::size_t count, std::uint64_t offset) override {
    std::size_t done = 0;
    while (done < count) {
      std::uint32_t n = 0;
      std::size_t ask = std::min(count - done, kLargestTransfer);
      if (!calls_.readFileAt(file_, buffer + done, static_cast<std::uint32_t>(ask), offset + done,
                             n)) {
        raiseLastError();
      }
      if (n == 0) break;
      done += n;
    }
    return done;
  }
  std::uint64_t size() const override { return size_; }
  std::optional<std::int64_t> modificationTime() const override { return modified_; }

 private:
  SystemCalls& calls_;
  Handle file_;
  std::uint64_t size_;
  std::int64_t modified_;
};

// A FILETIME (100 ns steps since 1601-01-01 UTC) in whole seconds since 1970.
std::int64_t unixSecondsOf(std::uint64_t fileTime) {
  constexpr std::int64_t kStepsPerSecond = 10'000'000;
  constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
  return static_cast<std::int64_t>(fileTime / kStepsPerSecond) - kSecondsFrom1601To1970;
}

// The UTF-8 form of a Windows path, as the interruption record keeps paths.
std::string utf8Of(const std::wstring& path) {
  int size = ::WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr,
                                   0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), utf8.data(), size,
                        nullptr, nullptr);
  return utf8;
}

// Six letters and digits for a temporary's name: the process, the moment
// and the attempt, mixed.
std::wstring uniqueSuffix(int attempt) {
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  std::uint64_t x = (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 32) ^
                    static_cast<std::uint64_t>(now.QuadPart) ^
                    (static_cast<std::uint64_t>(attempt + 1) * 0x9E3779B97F4A7C15u);
  // splitmix64's finaliser spreads nearby inputs over the whole range.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  x ^= x >> 31;
  constexpr wchar_t kDigits[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::wstring suffix;
  for (int i = 0; i < 6; ++i) {
    suffix += kDigits[x % 36];
    x /= 36;
  }
  return suffix;
}

// The attributes of the file that replaces one with these: hidden, system
// and not-indexed are kept; archive is set, since the content is new.
std::uint32_t replacementAttributes(std::uint32_t old) {
  return (old &
          (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)) |
         FILE_ATTRIBUTE_ARCHIVE;
}

// The target as opening it for writing would find it. Returns its
// attributes, or nothing when it does not exist; raises what DOS would
// report for an unusable target.
std::optional<std::uint32_t> checkWritableTarget(SystemCalls& calls, const std::wstring& target) {
  std::uint32_t attributes = calls.getFileAttributes(target.c_str());
  if (attributes == kInvalidAttributes) {
    DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return std::nullopt;
    raise(dosMessageOf(error));
  }
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
    raise(ErrorMessage::PathFileAccessError);
  }
  // Opening without truncating asks Windows itself (access rights, another
  // program's sharing) and leaves the file as it is. A holder that shares no
  // writing refuses it with a sharing violation for as long as it holds the file.
  Handle probe = kInvalidHandle;
  for (int attempt = 1;; ++attempt) {
    probe = calls.createFile(target.c_str(), GENERIC_WRITE, kShareAll, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL);
    if (probe != kInvalidHandle) break;
    if (::GetLastError() != ERROR_SHARING_VIOLATION || attempt == kHeldAttempts) raiseLastError();
    calls.sleep(kHeldPause);
  }
  OpenFileFacts facts;
  bool known = calls.fileFacts(probe, facts);
  DWORD error = ::GetLastError();
  calls.closeHandle(probe);
  if (!known) raise(dosMessageOf(error));
  if (!facts.onDisk) raise(ErrorMessage::DeviceUnavailable);
  return attributes;
}

// True when a replace refused with ERROR_ACCESS_DENIED met a plain, writable
// target: then another program holds it open, as a node showing the bulletin does.
bool heldOpenByAnother(SystemCalls& calls, const std::wstring& target) {
  std::uint32_t attributes = calls.getFileAttributes(target.c_str());
  return attributes != kInvalidAttributes &&
         !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
}

// The temporaries are named by the same rules as on POSIX.
std::wstring temporaryStemOf(const std::wstring& target, bool shortened) {
  return directoryOf(target) + temporaryStem<wchar_t>(nameOf(target), shortened);
}

// Bytes go to a temporary beside the target; commit() puts it in the
// target's place. Or, where no temporary can be made, straight into the target.
class HostOutputFile final : public OutputFile {
 public:
  HostOutputFile(SystemCalls& calls, Handle file, std::wstring target, std::wstring temporary,
                 std::uint32_t attributes, int note)
      : calls_(calls),
        file_(file),
        target_(std::move(target)),
        temporary_(std::move(temporary)),
        attributes_(attributes),
        note_(note) {}
  ~HostOutputFile() override { abandon(); }
  HostOutputFile(const HostOutputFile&) = delete;
  HostOutputFile& operator=(const HostOutputFile&) = delete;

  void write(const char* bytes, std::size_t count) override {
    if (file_ == kInvalidHandle) raise(ErrorMessage::PathFileAccessError);
    while (count > 0) {
      std::uint32_t n = 0;
      std::size_t ask = std::min(count, kLargestTransfer);
      if (!calls_.writeFile(file_, bytes, static_cast<std::uint32_t>(ask), n))
        fail(::GetLastError());
      // A write that takes nothing of a non-empty buffer is a full disk.
      if (n == 0) fail(ERROR_DISK_FULL);
      bytes += n;
      count -= n;
    }
  }

  void commit() override {
    if (file_ == kInvalidHandle) raise(ErrorMessage::PathFileAccessError);
    if (!calls_.flushFileBuffers(file_)) fail(::GetLastError());
    if (temporary_.empty()) {
      Handle file = std::exchange(file_, kInvalidHandle);
      if (!calls_.closeHandle(file)) fail(::GetLastError());
      return;
    }
    if (!calls_.setFileAttributes(temporary_.c_str(), attributes_)) fail(::GetLastError());
    replaceTarget();
    temporary_.clear();
    forgetTemporary(note_);
    // The bytes are on the disk and in the target's place: what the close
    // could still report changes nothing of either.
    calls_.closeHandle(std::exchange(file_, kInvalidHandle));
  }

 private:
  void replaceTarget() {
    for (int attempt = 1;; ++attempt) {
      if (calls_.moveFileEx(temporary_.c_str(), target_.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return;
      }
      DWORD error = ::GetLastError();
      bool held = error == ERROR_SHARING_VIOLATION ||
                  (error == ERROR_ACCESS_DENIED && heldOpenByAnother(calls_, target_));
      if (!held) fail(error);
      if (attempt == kHeldAttempts) fail(ERROR_SHARING_VIOLATION);
      calls_.sleep(kHeldPause);
    }
  }

  // The temporary goes through its own handle, so that whatever stands
  // under its name by then is not touched; by name only where that fails.
  void abandon() {
    bool gone = false;
    if (file_ != kInvalidHandle) {
      gone = !temporary_.empty() && calls_.deleteOnClose(file_);
      calls_.closeHandle(std::exchange(file_, kInvalidHandle));
    }
    if (!temporary_.empty() && !gone) calls_.deleteFile(temporary_.c_str());
    temporary_.clear();
    forgetTemporary(note_);
  }

  [[noreturn]] void fail(DWORD error) {
    abandon();
    raise(dosMessageOf(error));
  }

  SystemCalls& calls_;
  Handle file_;
  std::wstring target_;
  std::wstring temporary_;  // empty when writing in place, and after the replace
  std::uint32_t attributes_;
  int note_;  // of the temporary, for an interruption to remove it
};

// Creates a new temporary beside target, open for writing, its name in
// temporary, and notes it for an interruption to remove. Others may not open
// it meanwhile, but it may be deleted while open: the console control
// handler removes it on a thread of its own. The name is shortened by the
// same rule as the cleanup recognises it, where the whole one would not fit.
Handle createTemporary(SystemCalls& calls, const std::wstring& target, std::wstring& temporary,
                       int& note) {
  InterruptionsHeld held;
  constexpr int kNameAttempts = 100;
  const bool shortened = temporaryIsShortened<wchar_t>(nameOf(target), kNameMax);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    temporary = temporaryStemOf(target, shortened) + uniqueSuffix(attempt);
    Handle file = calls.createFile(temporary.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    if (file != kInvalidHandle) {
      note = noteTemporary(utf8Of(temporary).c_str());
      return file;
    }
    DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return kInvalidHandle;
  }
  temporary.clear();
  ::SetLastError(ERROR_FILE_EXISTS);
  return kInvalidHandle;
}

}  // namespace

std::unique_ptr<InputFile> openInputFile(SystemCalls& calls, std::string_view dosPath, ReadCheck) {
  std::wstring path = resolveWindowsPath(dosPath);
  // Others may go on writing the file (the BBS its log) while it is read.
  Handle file = calls.createFile(path.c_str(), GENERIC_READ, kShareAll, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
  if (file == kInvalidHandle) raiseLastError();
  OpenFileFacts facts;
  if (!calls.fileFacts(file, facts)) {
    DWORD error = ::GetLastError();
    calls.closeHandle(file);
    raise(dosMessageOf(error));
  }
  if (!facts.onDisk || (facts.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    calls.closeHandle(file);
    raise(facts.onDisk ? ErrorMessage::PathFileAccessError : ErrorMessage::DeviceUnavailable);
  }
  return std::make_unique<HostInputFile>(calls, file, facts.size,
                                         unixSecondsOf(facts.lastWriteTime));
}

namespace {

std::unique_ptr<OutputFile> createOutputFileAt(SystemCalls& calls, const std::wstring& target,
                                               Leftovers leftovers) {
  std::optional<std::uint32_t> old = checkWritableTarget(calls, target);
  if (leftovers == Leftovers::Remove) removeLeftoverTemporaries(calls, target);

  std::wstring temporary;
  int note = -1;
  Handle file = createTemporary(calls, target, temporary, note);
  if (file == kInvalidHandle) {
    DWORD error = ::GetLastError();
    if (error != ERROR_ACCESS_DENIED || !old) raise(dosMessageOf(error));
    // A writable file in a directory that takes no new names: DOS writes it in place.
    file = calls.createFile(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, TRUNCATE_EXISTING,
                            FILE_ATTRIBUTE_NORMAL);
    if (file == kInvalidHandle) raiseLastError();
    return std::make_unique<HostOutputFile>(calls, file, target, L"", 0, -1);
  }
  return std::make_unique<HostOutputFile>(calls, file, target, temporary,
                                          replacementAttributes(old.value_or(0)), note);
}

}  // namespace

std::unique_ptr<OutputFile> createOutputFile(SystemCalls& calls, std::string_view dosPath,
                                             Leftovers leftovers) {
  return createOutputFileAt(calls, resolveWindowsPath(dosPath), leftovers);
}

std::unique_ptr<OutputFile> createHostOutputFile(SystemCalls& calls, const std::string& hostPath,
                                                 Leftovers leftovers) {
  if (namesWindowsDevice(hostPath)) raise(ErrorMessage::DeviceUnavailable);
  int size = static_cast<int>(hostPath.size());
  int wide =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, hostPath.data(), size, nullptr, 0);
  if (wide <= 0) raise(ErrorMessage::BadFileName);
  std::wstring target(static_cast<std::size_t>(wide), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, hostPath.data(), size, target.data(), wide);
  for (wchar_t& c : target) {
    if (c == L'/') c = L'\\';
  }
  return createOutputFileAt(calls, target, leftovers);
}

ErrorMessage dosMessageOf(unsigned long win32Error) {
  switch (win32Error) {
    case ERROR_FILE_NOT_FOUND:
      return ErrorMessage::FileNotFound;
    case ERROR_PATH_NOT_FOUND:
      return ErrorMessage::PathNotFound;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return ErrorMessage::PermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ErrorMessage::DiskFull;
    case ERROR_TOO_MANY_OPEN_FILES:
      return ErrorMessage::TooManyFiles;
    default:  // ERROR_ACCESS_DENIED among them: a read-only file, a directory
      return ErrorMessage::PathFileAccessError;
  }
}

std::wstring directoryOf(const std::wstring& path) {
  std::size_t end = path.find_last_of(L"\\:");
  return end == std::wstring::npos ? std::wstring() : path.substr(0, end + 1);
}

std::wstring nameOf(const std::wstring& path) { return path.substr(directoryOf(path).size()); }

// A candidate is opened sharing nothing, so that a live temporary (its
// writer shares only deletion) refuses it, and without following a reparse
// point, so that a link is seen as the link. It goes only through that
// handle, as the file that was checked: a name looked up again could lead
// elsewhere. Wine shows a Unix symbolic link as a plain file and deletes
// through it to its target, whatever the flags, so there nothing is removed.
void removeLeftoverTemporaries(SystemCalls& calls, const std::wstring& target) {
  if (calls.runsUnderWine()) return;
  std::wstring directory = directoryOf(target);
  std::vector<std::wstring> entries;
  if (!calls.listDirectory(directory.empty() ? L"." : directory.c_str(), entries)) return;
  std::wstring name = nameOf(target);
  for (const std::wstring& entry : entries) {
    if (!isTemporaryOf<wchar_t>(entry, name, kNameMax)) continue;
    std::wstring path = directory + entry;
    Handle file = calls.createFile(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT);
    if (file == kInvalidHandle) continue;  // live, a directory, or not ours to remove
    OpenFileFacts facts;
    if (calls.fileFacts(file, facts) && facts.onDisk &&
        !(facts.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
      calls.deleteOnClose(file);
    }
    calls.closeHandle(file);
  }
}

}  // namespace platform
