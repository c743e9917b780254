#include "platform/system_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform {

int SystemCalls::open(const char* path, int flags, mode_t mode) {
  int fd;
  do fd = ::open(path, flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

ssize_t SystemCalls::read(int fd, void* buffer, size_t count) {
  ssize_t n;
  do n = ::read(fd, buffer, count);
  while (n < 0 && errno == EINTR);
  return n;
}

ssize_t SystemCalls::pread(int fd, void* buffer, size_t count, off_t offset) {
  ssize_t n;
  do n = ::pread(fd, buffer, count, offset);
  while (n < 0 && errno == EINTR);
  return n;
}

ssize_t SystemCalls::write(int fd, const void* buffer, size_t count) {
  ssize_t n;
  do n = ::write(fd, buffer, count);
  while (n < 0 && errno == EINTR);
  return n;
}

int SystemCalls::fsync(int fd) { return ::fsync(fd); }
int SystemCalls::close(int fd) { return ::close(fd); }
int SystemCalls::fstat(int fd, struct stat* info) { return ::fstat(fd, info); }
int SystemCalls::stat(const char* path, struct stat* info) { return ::stat(path, info); }
int SystemCalls::lstat(const char* path, struct stat* info) { return ::lstat(path, info); }
ssize_t SystemCalls::readlink(const char* path, char* buffer, size_t size) {
  return ::readlink(path, buffer, size);
}
int SystemCalls::rename(const char* from, const char* to) { return ::rename(from, to); }
int SystemCalls::unlink(const char* path) { return ::unlink(path); }
int SystemCalls::mkstemp(char* pathTemplate) { return ::mkostemp(pathTemplate, O_CLOEXEC); }
int SystemCalls::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int SystemCalls::fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int SystemCalls::flock(int fd, int operation) {
  int result;
  do result = ::flock(fd, operation);
  while (result < 0 && errno == EINTR);
  return result;
}
uid_t SystemCalls::geteuid() { return ::geteuid(); }

int SystemCalls::openat(int directory, const char* path, int flags, mode_t mode) {
  int fd;
  do fd = ::openat(directory, path, flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}
int SystemCalls::fstatat(int directory, const char* path, struct stat* info, int flags) {
  return ::fstatat(directory, path, info, flags);
}
ssize_t SystemCalls::readlinkat(int directory, const char* path, char* buffer, size_t size) {
  return ::readlinkat(directory, path, buffer, size);
}
int SystemCalls::renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
  return ::renameat(fromDirectory, from, toDirectory, to);
}
int SystemCalls::unlinkat(int directory, const char* path, int flags) {
  return ::unlinkat(directory, path, flags);
}
int SystemCalls::setOfdLock(int fd, const struct flock& lock) {
  struct flock copy = lock;
  int result;
  do result = ::fcntl(fd, F_OFD_SETLK, &copy);
  while (result < 0 && errno == EINTR);
  return result;
}
bool SystemCalls::currentDirectory(std::string& path) {
  std::vector<char> buffer(256);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return false;
    buffer.resize(buffer.size() * 2);
  }
  path = buffer.data();
  return true;
}

ssize_t SystemCalls::getxattr(const char* path, const char* name, void* value, size_t size) {
  return ::getxattr(path, name, value, size);
}
int SystemCalls::setxattr(const char* path, const char* name, const void* value, size_t size) {
  return ::setxattr(path, name, value, size, 0);
}
int SystemCalls::chmod(const char* path, mode_t mode) { return ::chmod(path, mode); }

bool SystemCalls::listDirectory(const char* path, std::vector<std::string>& names) {
  DIR* directory = ::opendir(path);
  if (directory == nullptr) return false;
  names.clear();
  errno = 0;
  while (const dirent* entry = ::readdir(directory)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  int error = errno;
  ::closedir(directory);
  errno = error;
  return error == 0;
}

SystemCalls& hostSystemCalls() {
  static SystemCalls calls;
  return calls;
}

}  // namespace platform
