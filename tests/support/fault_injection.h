// A file layer that fails on demand: the real host calls, except that the Nth
// call of a chosen operation (and, if asked, every later one) fails with a
// chosen errno. It also counts the calls of each operation, so a test can run
// an action once cleanly and then fail each of its calls in turn (what it
// keeps is fault_schedule.h, the same on both hosts). The Windows build
// injects into its Win32 calls (fault_injection_win32.h).
#pragma once

#ifdef _WIN32
#include "tests/support/fault_injection_win32.h"
#else

#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/system_calls.h"
#include "tests/support/fault_schedule.h"

namespace testing_support {

enum class Call {
  Open,
  Read,
  Write,
  Fsync,
  Close,
  Fstat,
  Stat,
  Lstat,
  Readlink,
  Rename,
  Unlink,
  Mkstemp,
  Fchmod,
  Fchown,
  Flock,
  ListDirectory,
  Openat,
  Fstatat,
  Readlinkat,
  Renameat,
  Unlinkat,
  OfdLock,
  CurrentDirectory,
  Getxattr,
  Setxattr,
  Chmod,
};

inline const char* callName(Call call) {
  switch (call) {
    case Call::Open:
      return "open";
    case Call::Read:
      return "read";
    case Call::Write:
      return "write";
    case Call::Fsync:
      return "fsync";
    case Call::Close:
      return "close";
    case Call::Fstat:
      return "fstat";
    case Call::Stat:
      return "stat";
    case Call::Lstat:
      return "lstat";
    case Call::Readlink:
      return "readlink";
    case Call::Rename:
      return "rename";
    case Call::Unlink:
      return "unlink";
    case Call::Mkstemp:
      return "mkstemp";
    case Call::Fchmod:
      return "fchmod";
    case Call::Fchown:
      return "fchown";
    case Call::Flock:
      return "flock";
    case Call::ListDirectory:
      return "listDirectory";
    case Call::Openat:
      return "openat";
    case Call::Fstatat:
      return "fstatat";
    case Call::Readlinkat:
      return "readlinkat";
    case Call::Renameat:
      return "renameat";
    case Call::Unlinkat:
      return "unlinkat";
    case Call::OfdLock:
      return "ofdLock";
    case Call::CurrentDirectory:
      return "currentDirectory";
    case Call::Getxattr:
      return "getxattr";
    case Call::Setxattr:
      return "setxattr";
    case Call::Chmod:
      return "chmod";
  }
  return "?";
}

inline constexpr Call kAllCalls[] = {Call::Open,
                                     Call::Read,
                                     Call::Write,
                                     Call::Fsync,
                                     Call::Close,
                                     Call::Fstat,
                                     Call::Stat,
                                     Call::Lstat,
                                     Call::Readlink,
                                     Call::Rename,
                                     Call::Unlink,
                                     Call::Mkstemp,
                                     Call::Fchmod,
                                     Call::Fchown,
                                     Call::Flock,
                                     Call::ListDirectory,
                                     Call::Openat,
                                     Call::Fstatat,
                                     Call::Readlinkat,
                                     Call::Renameat,
                                     Call::Unlinkat,
                                     Call::OfdLock,
                                     Call::CurrentDirectory,
                                     Call::Getxattr,
                                     Call::Setxattr,
                                     Call::Chmod};

// The error a call is made to fail with: an errno.
using InjectedError = int;

// Errors that tests common to both hosts inject.
inline constexpr InjectedError kDiskFullError = ENOSPC;
inline constexpr InjectedError kDeviceError = EIO;

class FaultInjectingCalls : public platform::SystemCalls,
                            public FaultSchedule<Call, InjectedError> {
 public:
  // The effective user id the code under test sees. The test's own files
  // then show as that user's, so that a run pretended to be root's finds a
  // scratch board its own, as a real root run would.
  void pretendUserId(uid_t uid) {
    pretendUid_ = uid;
    pretending_ = true;
  }

  int open(const char* path, int flags, mode_t mode) override {
    if (onOpen) onOpen(path);
    return failing(Call::Open) ? -1 : SystemCalls::open(path, flags, mode);
  }
  ssize_t read(int fd, void* buffer, size_t count) override {
    if (failing(Call::Read)) return -1;
    if (onRead) onRead();
    return SystemCalls::read(fd, buffer, limited(count));
  }
  ssize_t write(int fd, const void* buffer, size_t count) override {
    return failing(Call::Write) ? -1 : SystemCalls::write(fd, buffer, limited(count));
  }
  int fsync(int fd) override { return failing(Call::Fsync) ? -1 : SystemCalls::fsync(fd); }
  // A failing close still releases the descriptor, as close does on Linux.
  int close(int fd) override {
    bool fail = failing(Call::Close);
    int error = errno;
    int result = SystemCalls::close(fd);
    if (!fail) return result;
    errno = error;
    return -1;
  }
  int fstat(int fd, struct stat* info) override {
    return failing(Call::Fstat) ? -1 : seen(SystemCalls::fstat(fd, info), info);
  }
  int stat(const char* path, struct stat* info) override {
    return failing(Call::Stat) ? -1 : seen(SystemCalls::stat(path, info), info);
  }
  int lstat(const char* path, struct stat* info) override {
    return failing(Call::Lstat) ? -1 : seen(SystemCalls::lstat(path, info), info);
  }
  int openat(int directory, const char* path, int flags, mode_t mode) override {
    if (onOpenat) onOpenat(path);
    return failing(Call::Openat) ? -1 : SystemCalls::openat(directory, path, flags, mode);
  }
  int fstatat(int directory, const char* path, struct stat* info, int flags) override {
    return failing(Call::Fstatat) ? -1
                                  : seen(SystemCalls::fstatat(directory, path, info, flags), info);
  }
  ssize_t readlinkat(int directory, const char* path, char* buffer, size_t size) override {
    return failing(Call::Readlinkat) ? -1 : SystemCalls::readlinkat(directory, path, buffer, size);
  }
  int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) override {
    return failing(Call::Renameat) ? -1
                                   : SystemCalls::renameat(fromDirectory, from, toDirectory, to);
  }
  int unlinkat(int directory, const char* path, int flags) override {
    return failing(Call::Unlinkat) ? -1 : SystemCalls::unlinkat(directory, path, flags);
  }
  int setOfdLock(int fd, const struct flock& lock) override {
    return failing(Call::OfdLock) ? -1 : SystemCalls::setOfdLock(fd, lock);
  }
  bool currentDirectory(std::string& path) override {
    return failing(Call::CurrentDirectory) ? false : SystemCalls::currentDirectory(path);
  }
  ssize_t readlink(const char* path, char* buffer, size_t size) override {
    return failing(Call::Readlink) ? -1 : SystemCalls::readlink(path, buffer, size);
  }
  int rename(const char* from, const char* to) override {
    if (onReplace) onReplace();
    return failing(Call::Rename) ? -1 : SystemCalls::rename(from, to);
  }
  int unlink(const char* path) override {
    return failing(Call::Unlink) ? -1 : SystemCalls::unlink(path);
  }
  int mkstemp(char* pathTemplate) override {
    return failing(Call::Mkstemp) ? -1 : SystemCalls::mkstemp(pathTemplate);
  }
  int fchmod(int fd, mode_t mode) override {
    return failing(Call::Fchmod) ? -1 : SystemCalls::fchmod(fd, mode);
  }
  int fchown(int fd, uid_t owner, gid_t group) override {
    if (failing(Call::Fchown)) return -1;
    // The owner a pretended root run read from the test's own files is the
    // test's real account, which an ordinary user may give its files.
    if (pretending_ && pretendUid_ == 0 && owner == 0) owner = ::geteuid();
    return SystemCalls::fchown(fd, owner, group);
  }
  int flock(int fd, int operation) override {
    return failing(Call::Flock) ? -1 : SystemCalls::flock(fd, operation);
  }
  bool listDirectory(const char* path, std::vector<std::string>& names) override {
    return failing(Call::ListDirectory) ? false : SystemCalls::listDirectory(path, names);
  }
  ssize_t getxattr(const char* path, const char* name, void* value, size_t size) override {
    return failing(Call::Getxattr) ? -1 : SystemCalls::getxattr(path, name, value, size);
  }
  int setxattr(const char* path, const char* name, const void* value, size_t size) override {
    return failing(Call::Setxattr) ? -1 : SystemCalls::setxattr(path, name, value, size);
  }
  int chmod(const char* path, mode_t mode) override {
    return failing(Call::Chmod) ? -1 : SystemCalls::chmod(path, mode);
  }
  // Called with the name before every openat, as a walk takes each step.
  std::function<void(const char* name)> onOpenat;
  // Called with the path before every open.
  std::function<void(const char* path)> onOpen;

  uid_t geteuid() override { return pretending_ ? pretendUid_ : SystemCalls::geteuid(); }

 private:
  int seen(int result, struct stat* info) const {
    if (result == 0 && pretending_ && pretendUid_ == 0 && info->st_uid == ::geteuid())
      info->st_uid = pretendUid_;
    return result;
  }

  // Counts the call; true (with errno set) when it is to fail.
  bool failing(Call operation) {
    std::optional<InjectedError> error = failure(operation);
    if (error) errno = *error;
    return error.has_value();
  }

  uid_t pretendUid_ = 0;
  bool pretending_ = false;
};

}  // namespace testing_support

#endif  // _WIN32
