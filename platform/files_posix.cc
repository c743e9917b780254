#include "platform/files_posix.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/dos_path.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/interruption.h"
#include "platform/root_paths.h"
#include "platform/temporary_names.h"

namespace platform {
namespace {

bool isDevice(mode_t mode) {
  return S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode);
}

// What DOS reports when a file cannot be opened for reading.
ErrorMessage openFailure(int error) {
  switch (error) {
    case ENOENT:
      return ErrorMessage::FileNotFound;
    case ENOTDIR:
      return ErrorMessage::PathNotFound;
    case EMFILE:
    case ENFILE:
      return ErrorMessage::TooManyFiles;
    default:
      return ErrorMessage::PathFileAccessError;
  }
}

// What DOS reports when writing out a file fails. A file-size limit is, to
// the program, a disk that holds no more.
ErrorMessage writeFailure(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ErrorMessage::DiskFull;
    case EMFILE:
    case ENFILE:
      return ErrorMessage::TooManyFiles;
    default:
      return ErrorMessage::PathFileAccessError;
  }
}

class HostInputFile final : public InputFile {
 public:
  HostInputFile(SystemCalls& calls, int fd, std::uint64_t size, std::int64_t modified)
      : calls_(calls), fd_(fd), size_(size), modified_(modified) {}
  ~HostInputFile() override { calls_.close(fd_); }
  HostInputFile(const HostInputFile&) = delete;
  HostInputFile& operator=(const HostInputFile&) = delete;

  std::size_t read(char* buffer, std::size_t count) override {
    std::size_t done = 0;
    while (done < count) {
      ssize_t n = calls_.read(fd_, buffer + done, count - done);
      if (n < 0) raise(ErrorMessage::PathFileAccessError);
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }
  std::size_t readAt(char* buffer, std::size_t count, std::uint64_t offset) override {
    std::size_t done = 0;
    while (done < count) {
      ssize_t n = calls_.pread(fd_, buffer + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0) raise(ErrorMessage::PathFileAccessError);
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }
  std::uint64_t size() const override { return size_; }
  std::optional<std::int64_t> modificationTime() const override { return modified_; }

 private:
  SystemCalls& calls_;
  int fd_;
  std::uint64_t size_;
  std::int64_t modified_;
};

std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The directory as a prefix of a name in it: "" for the current directory.
std::string directoryPrefix(const std::string& path) {
  std::string directory = directoryOf(path);
  return directory.empty() ? "" : directory == "/" ? "/" : directory + "/";
}

// The file a write through path would reach: symbolic links followed to their
// final target, which need not exist.
std::string followLinks(SystemCalls& calls, std::string path) {
  constexpr int kMaxLinks = 40;  // the kernel's own limit
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat info;
    if (calls.lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) return path;
      raise(errno == ENOTDIR ? ErrorMessage::PathNotFound : ErrorMessage::PathFileAccessError);
    }
    if (!S_ISLNK(info.st_mode)) return path;
    std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    ssize_t n = calls.readlink(path.c_str(), target.data(), target.size());
    if (n < 0) raise(ErrorMessage::PathFileAccessError);
    if (static_cast<std::size_t>(n) == target.size()) raise(ErrorMessage::PathFileAccessError);
    std::string next(target.data(), static_cast<std::size_t>(n));
    if (next.empty()) raise(ErrorMessage::PathFileAccessError);
    if (next[0] != '/') {
      std::string directory = directoryOf(path);
      if (!directory.empty()) next = (directory == "/" ? "/" : directory + "/") + next;
    }
    path = std::move(next);
  }
  raise(ErrorMessage::PathFileAccessError);
}

}  // namespace

// What DOS reports when a file cannot be opened or created for writing.
ErrorMessage createFailure(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return ErrorMessage::PathNotFound;
    case EMFILE:
    case ENFILE:
      return ErrorMessage::TooManyFiles;
    case ENOSPC:
    case EDQUOT:
      return ErrorMessage::DiskFull;
    default:
      return ErrorMessage::PathFileAccessError;
  }
}

// The umask is read without changing it where the system tells it.
mode_t newFileMode() {
  mode_t mask = 022;
  bool known = false;
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
      unsigned value;
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = static_cast<mode_t>(value);
        known = true;
        break;
      }
    }
    std::fclose(status);
  }
  if (!known) {
    mask = ::umask(022);
    ::umask(mask);
  }
  return 0666 & ~mask;
}

namespace {

// The target as an open of it for writing would find it. Returns true when it
// exists (info filled); raises what DOS would report for an unusable target.
bool checkWritableTarget(SystemCalls& calls, const std::string& target, struct stat& info) {
  if (calls.lstat(target.c_str(), &info) != 0) {
    if (errno == ENOTDIR) raise(ErrorMessage::PathNotFound);
    if (errno != ENOENT) raise(ErrorMessage::PathFileAccessError);
    struct stat directory;
    std::string directoryPath = directoryOf(target);
    if (calls.stat(directoryPath.empty() ? "." : directoryPath.c_str(), &directory) != 0) {
      raise(errno == ENOENT || errno == ENOTDIR ? ErrorMessage::PathNotFound
                                                : ErrorMessage::PathFileAccessError);
    }
    if (!S_ISDIR(directory.st_mode)) raise(ErrorMessage::PathNotFound);
    return false;
  }
  if (S_ISDIR(info.st_mode)) raise(ErrorMessage::PathFileAccessError);
  if (isDevice(info.st_mode)) raise(ErrorMessage::DeviceUnavailable);
  if (calls.geteuid() == 0) {
    // Root may write anything; a file without any write bit is read-only to DOS.
    if ((info.st_mode & 0222) == 0) raise(ErrorMessage::PathFileAccessError);
    return true;
  }
  // Opening without O_TRUNC asks the system itself (groups, ACLs, read-only
  // mounts) and leaves the file as it is.
  int fd = calls.open(target.c_str(), O_WRONLY | O_NONBLOCK, 0);
  if (fd < 0) raise(createFailure(errno));
  calls.close(fd);
  return true;
}

// Bytes go to a temporary beside the target; commit() puts it in the
// target's place. Or, where no temporary can be made, straight into the target.
class HostOutputFile final : public OutputFile {
 public:
  HostOutputFile(SystemCalls& calls, int fd, std::string target, std::string temporary, int note,
                 HeldDirectory directory)
      : calls_(calls),
        fd_(fd),
        target_(std::move(target)),
        temporary_(std::move(temporary)),
        note_(note),
        directory_(std::move(directory)) {}
  ~HostOutputFile() override { abandon(); }
  HostOutputFile(const HostOutputFile&) = delete;
  HostOutputFile& operator=(const HostOutputFile&) = delete;

  void write(const char* bytes, std::size_t count) override {
    if (fd_ < 0) raise(ErrorMessage::PathFileAccessError);
    while (count > 0) {
      ssize_t n = calls_.write(fd_, bytes, count);
      // A write that takes nothing of a non-empty buffer is a full disk.
      if (n <= 0) fail(n < 0 ? errno : ENOSPC);
      bytes += n;
      count -= static_cast<std::size_t>(n);
    }
  }

  void commit() override {
    if (fd_ < 0) raise(ErrorMessage::PathFileAccessError);
    if (calls_.fsync(fd_) != 0) fail(errno);
    // The temporary stays open, and so locked against another run's cleanup,
    // until it has its target's name. What was synced is on disk: a close
    // has nothing left to report.
    bool inPlace = temporary_.empty();
    if (!inPlace) {
      if (calls_.rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
      temporary_.clear();
      forgetTemporary(note_);
    }
    calls_.close(std::exchange(fd_, -1));
    if (!inPlace) syncDirectory();
  }

 private:
  // The target is in place from the rename on: a failure to make its
  // directory entry durable cannot undo that, so it is not reported.
  void syncDirectory() {
    int fd = calls_.open(containingDirectory(target_).c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0) return;
    calls_.fsync(fd);
    calls_.close(fd);
  }

  void abandon() {
    if (fd_ >= 0) calls_.close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) calls_.unlink(temporary_.c_str());
    temporary_.clear();
    forgetTemporary(note_);
  }

  [[noreturn]] void fail(int error) {
    abandon();
    raise(writeFailure(error));
  }

  SystemCalls& calls_;
  int fd_;
  std::string target_;
  std::string temporary_;    // empty when writing in place, and after the rename
  int note_;                 // of the temporary, for an interruption to remove it
  HeldDirectory directory_;  // root's: the checked directory that target_ is reached through
};

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// mkstemp for target, the shortened name where the whole one does not fit.
int makeTemporary(SystemCalls& calls, const std::string& target, std::string& temporary) {
  std::string name = nameOf(target);
  temporary = directoryPrefix(target) + temporaryStem<char>(name, false) + "XXXXXX";
  int fd = calls.mkstemp(temporary.data());
  if (fd < 0 && errno == ENAMETOOLONG && name.size() > kShortenedNameLength) {
    temporary = directoryPrefix(target) + temporaryStem<char>(name, true) + "XXXXXX";
    fd = calls.mkstemp(temporary.data());
  }
  return fd;
}

// Creates the temporary for target, its name in temporary, locked with
// flock for as long as it is open, so that another run's cleanup leaves it
// alone, and notes it for an interruption to remove. Returns its
// descriptor, or -1 and errno when mkstemp fails; raises when the new file
// cannot be told to be this run's.
int createTemporary(SystemCalls& calls, const std::string& target, std::string& temporary,
                    int& note) {
  constexpr int kTries = 3;
  for (int tries = 0; tries < kTries; ++tries) {
    InterruptionsHeld held;
    int fd = makeTemporary(calls, target, temporary);
    if (fd < 0) return -1;
    bool locked = calls.flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (!locked && errno != EWOULDBLOCK) {
      // A file system without such locks: no cleanup can lock it either.
      note = noteTemporary(temporary.c_str());
      return fd;
    }
    // Between mkstemp and flock another run's cleanup may have taken the
    // new file for a leftover: it is this run's only if its name still
    // holds it and the lock is this run's.
    struct stat own;
    struct stat named;
    bool ownStat = calls.fstat(fd, &own) == 0;
    int error = errno;
    bool namedStat = ownStat && calls.lstat(temporary.c_str(), &named) == 0;
    if (ownStat && !namedStat) error = errno;
    if (!ownStat || (!namedStat && error != ENOENT)) {
      calls.unlink(temporary.c_str());
      calls.close(fd);
      raise(writeFailure(error));
    }
    if (namedStat && sameFile(own, named)) {
      if (locked) {
        note = noteTemporary(temporary.c_str());
        return fd;
      }
      calls.unlink(temporary.c_str());  // the cleanup that holds it would remove it too
    }
    calls.close(fd);
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

std::unique_ptr<InputFile> openInputFile(SystemCalls& calls, std::string_view dosPath,
                                         ReadCheck check) {
  std::string path = resolveDosPath(calls, dosPath);
  struct stat info;
  if (check != ReadCheck::None && rootRuleApplies(calls)) {
    int fd = openCheckedFile(calls, path, check == ReadCheck::Configuration, info);
    return std::make_unique<HostInputFile>(calls, fd, static_cast<std::uint64_t>(info.st_size),
                                           static_cast<std::int64_t>(info.st_mtime));
  }
  // Checked before opening, so that opening a FIFO cannot block.
  if (calls.stat(path.c_str(), &info) != 0) raise(openFailure(errno));
  if (S_ISDIR(info.st_mode)) raise(ErrorMessage::PathFileAccessError);
  if (isDevice(info.st_mode)) raise(ErrorMessage::DeviceUnavailable);
  int fd = calls.open(path.c_str(), O_RDONLY | O_NONBLOCK, 0);
  if (fd < 0) raise(openFailure(errno));
  // The name may have been replaced between the check and the open.
  if (calls.fstat(fd, &info) != 0) {
    calls.close(fd);
    raise(ErrorMessage::PathFileAccessError);
  }
  if (!S_ISREG(info.st_mode)) {
    calls.close(fd);
    raise(isDevice(info.st_mode) ? ErrorMessage::DeviceUnavailable
                                 : ErrorMessage::PathFileAccessError);
  }
  return std::make_unique<HostInputFile>(calls, fd, static_cast<std::uint64_t>(info.st_size),
                                         static_cast<std::int64_t>(info.st_mtime));
}

std::unique_ptr<OutputFile> createOutputFile(SystemCalls& calls, std::string_view dosPath,
                                             Leftovers leftovers) {
  return createHostOutputFile(calls, resolveDosPath(calls, dosPath), leftovers);
}

std::unique_ptr<OutputFile> createHostOutputFile(SystemCalls& calls, const std::string& hostPath,
                                                 Leftovers leftovers) {
  std::string target = followLinks(calls, hostPath);
  HeldDirectory directory;
  bool root = rootRuleApplies(calls);
  if (root) {
    std::string name;
    directory = holdCheckedDirectory(calls, hostPath, name);
    target = directory.pathOf(name);
  }
  struct stat old;
  bool exists = checkWritableTarget(calls, target, old);
  if (leftovers == Leftovers::Remove) removeLeftoverTemporaries(calls, target);

  std::string temporary;
  int note = -1;
  int fd = createTemporary(calls, target, temporary, note);
  if (fd < 0) {
    int error = errno;
    if (error != EACCES && error != EPERM && error != EROFS) raise(writeFailure(error));
    // A writable file in a directory that takes no new names: DOS writes it in place.
    // Root never follows a link there: the name was checked as it stood.
    fd = calls.open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | (root ? O_NOFOLLOW : 0), 0666);
    if (fd < 0) raise(createFailure(errno));
    return std::make_unique<HostOutputFile>(calls, fd, target, "", -1, std::move(directory));
  }
  auto file =
      std::make_unique<HostOutputFile>(calls, fd, target, temporary, note, std::move(directory));
  // Owner and group apart: only root may give a file away, but any member of
  // the old group may keep it, so a board shared by a group stays writable
  // for all its members. Both come before the mode, since a change of either
  // clears the set-id bits that the mode then restores.
  if (exists) {
    calls.fchown(fd, old.st_uid, static_cast<gid_t>(-1));
    calls.fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  if (calls.fchmod(fd, exists ? (old.st_mode & 07777) : newFileMode()) != 0) {
    int error = errno;
    file.reset();
    raise(writeFailure(error));
  }
  return file;
}

std::string saveTarget(SystemCalls& calls, std::string_view dosPath) {
  return followLinks(calls, resolveDosPath(calls, dosPath));
}

std::string fileName(const std::string& hostPath) { return nameOf(hostPath); }

std::string containingDirectory(const std::string& hostPath) {
  std::string directory = directoryOf(hostPath);
  return directory.empty() ? "." : directory;
}

void removeLeftoverTemporaries(SystemCalls& calls, const std::string& target) {
  std::vector<std::string> entries;
  std::string directory = containingDirectory(target);
  if (!calls.listDirectory(directory.c_str(), entries)) return;
  // The writer shortens a name only where this directory's file system
  // refuses the whole one, which may be short of NAME_MAX.
  long limit = ::pathconf(directory.c_str(), _PC_NAME_MAX);
  std::size_t nameMax = limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
  std::string name = nameOf(target);
  for (const std::string& entry : entries) {
    if (!isTemporaryOf<char>(entry, name, nameMax)) continue;
    // Only a file whose writer is gone: a live run holds its flock until the
    // rename. And only the file that was locked, should the name have been
    // given to another since.
    std::string path = directoryPrefix(target) + entry;
    int fd = calls.open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0);
    if (fd < 0) continue;
    struct stat locked;
    struct stat named;
    if (calls.fstat(fd, &locked) == 0 && S_ISREG(locked.st_mode) &&
        calls.flock(fd, LOCK_EX | LOCK_NB) == 0 && calls.lstat(path.c_str(), &named) == 0 &&
        sameFile(locked, named))
      calls.unlink(path.c_str());
    calls.close(fd);
  }
}

}  // namespace platform
