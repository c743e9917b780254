// The Windows file layer failing on demand: the real Win32 calls, except
// that the Nth call of a chosen operation (and, if asked, every later one)
// fails with a chosen Win32 error. It also counts the calls of each
// operation, so a test can run an action once cleanly and then fail each of
// its calls in turn. Pauses between attempts are counted, not waited. The
// code under test sees Windows' rules, not Wine's, unless a test asks for
// the host's own answer.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/system_calls.h"
#include "tests/support/fault_schedule.h"

namespace testing_support {

enum class Call {
  Create,
  FileFacts,
  GetAttributes,
  SetAttributes,
  Read,
  Write,
  Flush,
  Close,
  Move,
  Delete,
  List,
  FinalPath,
  LockFile,
  UnlockFile,
  DeleteOnClose,
};

inline const char* callName(Call call) {
  switch (call) {
    case Call::Create:
      return "createFile";
    case Call::FileFacts:
      return "fileFacts";
    case Call::GetAttributes:
      return "getFileAttributes";
    case Call::SetAttributes:
      return "setFileAttributes";
    case Call::Read:
      return "readFile";
    case Call::Write:
      return "writeFile";
    case Call::Flush:
      return "flushFileBuffers";
    case Call::Close:
      return "closeHandle";
    case Call::Move:
      return "moveFileEx";
    case Call::Delete:
      return "deleteFile";
    case Call::List:
      return "listDirectory";
    case Call::FinalPath:
      return "finalPathName";
    case Call::LockFile:
      return "lockFile";
    case Call::UnlockFile:
      return "unlockFile";
    case Call::DeleteOnClose:
      return "deleteOnClose";
  }
  return "?";
}

inline constexpr Call kAllCalls[] = {
    Call::Create, Call::FileFacts, Call::GetAttributes, Call::SetAttributes, Call::Read,
    Call::Write,  Call::Flush,     Call::Close,         Call::Move,          Call::Delete,
    Call::List,   Call::FinalPath, Call::LockFile,      Call::UnlockFile,    Call::DeleteOnClose};

// The error a call is made to fail with: a Win32 error code.
using InjectedError = unsigned long;

// Errors that tests common to both hosts inject.
inline constexpr InjectedError kDiskFullError = ERROR_DISK_FULL;
inline constexpr InjectedError kDeviceError = ERROR_IO_DEVICE;

class FaultInjectingCalls : public platform::SystemCalls,
                            public FaultSchedule<Call, InjectedError> {
 public:
  // Runs in place of each pause, after the pauses are counted.
  std::function<void()> onSleep;
  // Runs before each try at a lock.
  std::function<void()> onLock;
  int sleeps() const { return sleeps_; }
  // What runsUnderWine answers; the host's own answer when set to nothing.
  std::optional<bool> underWine = false;

  platform::Handle createFile(const wchar_t* path, std::uint32_t access, std::uint32_t share,
                              std::uint32_t disposition, std::uint32_t flags) override {
    if (failing(Call::Create)) return platform::kInvalidHandle;
    return SystemCalls::createFile(path, access, share, disposition, flags);
  }
  bool fileFacts(platform::Handle file, platform::OpenFileFacts& facts) override {
    return !failing(Call::FileFacts) && SystemCalls::fileFacts(file, facts);
  }
  std::uint32_t getFileAttributes(const wchar_t* path) override {
    if (failing(Call::GetAttributes)) return platform::kInvalidAttributes;
    return SystemCalls::getFileAttributes(path);
  }
  bool setFileAttributes(const wchar_t* path, std::uint32_t attributes) override {
    return !failing(Call::SetAttributes) && SystemCalls::setFileAttributes(path, attributes);
  }
  bool readFile(platform::Handle file, void* buffer, std::uint32_t count,
                std::uint32_t& done) override {
    done = 0;
    if (failing(Call::Read)) return false;
    if (onRead) onRead();
    return SystemCalls::readFile(file, buffer, limited(count), done);
  }
  bool writeFile(platform::Handle file, const void* bytes, std::uint32_t count,
                 std::uint32_t& done) override {
    done = 0;
    return !failing(Call::Write) && SystemCalls::writeFile(file, bytes, limited(count), done);
  }
  bool flushFileBuffers(platform::Handle file) override {
    return !failing(Call::Flush) && SystemCalls::flushFileBuffers(file);
  }
  // A failing close still releases the handle, so no test leaks one.
  bool closeHandle(platform::Handle object) override {
    bool fail = failing(Call::Close);
    DWORD error = ::GetLastError();
    bool closed = SystemCalls::closeHandle(object);
    if (!fail) return closed;
    ::SetLastError(error);
    return false;
  }
  bool moveFileEx(const wchar_t* from, const wchar_t* to, std::uint32_t flags) override {
    if (onReplace) onReplace();
    return !failing(Call::Move) && SystemCalls::moveFileEx(from, to, flags);
  }
  bool deleteFile(const wchar_t* path) override {
    return !failing(Call::Delete) && SystemCalls::deleteFile(path);
  }
  bool listDirectory(const wchar_t* directory, std::vector<std::wstring>& names) override {
    return !failing(Call::List) && SystemCalls::listDirectory(directory, names);
  }
  bool finalPathName(platform::Handle file, std::wstring& path) override {
    return !failing(Call::FinalPath) && SystemCalls::finalPathName(file, path);
  }
  bool lockFile(platform::Handle file) override {
    if (failing(Call::LockFile)) return false;
    if (onLock) onLock();
    return SystemCalls::lockFile(file);
  }
  bool unlockFile(platform::Handle file) override {
    return !failing(Call::UnlockFile) && SystemCalls::unlockFile(file);
  }
  bool deleteOnClose(platform::Handle file) override {
    return !failing(Call::DeleteOnClose) && SystemCalls::deleteOnClose(file);
  }
  bool runsUnderWine() override { return underWine ? *underWine : SystemCalls::runsUnderWine(); }
  void sleep(std::uint32_t) override {
    ++sleeps_;
    if (onSleep) onSleep();
  }

 private:
  // Counts the call; true (with the last error set) when it is to fail.
  bool failing(Call operation) {
    std::optional<InjectedError> error = failure(operation);
    if (error) ::SetLastError(*error);
    return error.has_value();
  }

  int sleeps_ = 0;
};

}  // namespace testing_support
