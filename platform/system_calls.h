// The seam between the programs and the host's file system. Every file
// operation of both programs goes through one SystemCalls object, so tests can
// make any of them fail with a chosen errno at a chosen call. The methods keep
// the POSIX contracts: -1 (or nullptr) and errno on failure. The Windows
// build has a seam of the same name in Win32's shape (system_calls_win32.h).
#pragma once

#ifdef _WIN32
#include "platform/system_calls_win32.h"
#else

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

class SystemCalls {
 public:
  virtual ~SystemCalls() = default;

  virtual int open(const char* path, int flags, mode_t mode);
  virtual ssize_t read(int fd, void* buffer, size_t count);
  virtual ssize_t pread(int fd, void* buffer, size_t count, off_t offset);
  virtual ssize_t write(int fd, const void* buffer, size_t count);
  virtual int fsync(int fd);
  virtual int close(int fd);
  virtual int fstat(int fd, struct stat* info);
  virtual int stat(const char* path, struct stat* info);
  virtual int lstat(const char* path, struct stat* info);
  virtual ssize_t readlink(const char* path, char* buffer, size_t size);
  virtual int rename(const char* from, const char* to);
  virtual int unlink(const char* path);
  // mkstemp semantics: the trailing XXXXXX of pathTemplate is replaced.
  virtual int mkstemp(char* pathTemplate);
  virtual int fchmod(int fd, mode_t mode);
  virtual int fchown(int fd, uid_t owner, gid_t group);
  // flock semantics: LOCK_EX, LOCK_NB and LOCK_UN on an open descriptor.
  virtual int flock(int fd, int operation);
  // The names in a directory, "." and ".." left out; false and errno on failure.
  virtual bool listDirectory(const char* path, std::vector<std::string>& names);
  virtual uid_t geteuid();

  // The *at forms, relative to a directory descriptor (O_PATH is enough), so
  // that a path checked once is not looked up again by name.
  virtual int openat(int directory, const char* path, int flags, mode_t mode);
  virtual int fstatat(int directory, const char* path, struct stat* info, int flags);
  virtual ssize_t readlinkat(int directory, const char* path, char* buffer, size_t size);
  virtual int renameat(int fromDirectory, const char* from, int toDirectory, const char* to);
  virtual int unlinkat(int directory, const char* path, int flags);
  // fcntl(fd, F_OFD_SETLK, &lock): an open-file-description lock, never waited for.
  virtual int setOfdLock(int fd, const struct flock& lock);
  // The current directory's absolute path; false and errno on failure.
  virtual bool currentDirectory(std::string& path);

  // Extended attributes and the mode by path, links followed: through
  // /proc/self/fd/N they reach what an O_PATH descriptor holds, which the
  // f* forms refuse (EBADF).
  virtual ssize_t getxattr(const char* path, const char* name, void* value, size_t size);
  virtual int setxattr(const char* path, const char* name, const void* value, size_t size);
  virtual int chmod(const char* path, mode_t mode);
};

// What a board lock holds: a descriptor of the lock file.
using LockHandle = int;
inline constexpr LockHandle kNoLock = -1;

// The real host calls.
SystemCalls& hostSystemCalls();

}  // namespace platform

#endif  // _WIN32
