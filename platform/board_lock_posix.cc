// Implementation details: an open-file-description lock on byte 0 of the
// lock file, tried without blocking and again every tenth of a second while
// another run holds it, so that the wait has an end and can be shown. Such
// a lock belongs to the open file, not to the process, so no other
// descriptor of the same file in this run can let it go by closing.
#include "platform/board_lock.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>
#include <utility>

#include "platform/dos_path.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/files_posix.h"
#include "platform/root_paths.h"
#include "platform/temporary_names.h"

namespace platform {
namespace {

constexpr std::chrono::milliseconds kRetryInterval{100};

bool noHandleFree(int error) { return error == EMFILE || error == ENFILE; }

// Read and write for the owner and for the group each only if that one may
// write the statistics file (info), nothing for others.
mode_t lockFileMode(const struct stat& info) {
  mode_t mode = 0;
  if (info.st_mode & S_IWUSR) mode |= S_IRUSR | S_IWUSR;
  if (info.st_mode & S_IWGRP) mode |= S_IRGRP | S_IWGRP;
  return mode;
}

// Gives a lock file this run has just made the statistics file's owner,
// group and the mode above (stats, when that file exists), as the save gives
// a new file its old one's; for a statistics file not made yet, what the
// first save will give it.
void setUpNewLockFile(SystemCalls& calls, int fd, const struct stat* stats,
                      const std::string& lockPath) {
  mode_t mode;
  if (stats != nullptr) {
    calls.fchown(fd, stats->st_uid, static_cast<gid_t>(-1));
    calls.fchown(fd, static_cast<uid_t>(-1), stats->st_gid);
    mode = lockFileMode(*stats);
  } else {
    struct stat planned {};
    planned.st_mode = newFileMode();
    mode = lockFileMode(planned);
  }
  if (calls.fchmod(fd, mode) != 0) {
    // Left as it is, its 0600 would keep every other member out.
    calls.unlink(lockPath.c_str());
    calls.close(fd);
    raise(ErrorMessage::PathFileAccessError);
  }
}

// The lock file opened for writing, -1 when the run goes on without it.
int openLockFile(SystemCalls& calls, const std::string& statsTarget, const std::string& lockPath,
                 LockFileUse use) {
  for (int tries = 0; tries < 3; ++tries) {
    int fd = calls.open(lockPath.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0);
    if (fd >= 0) {
      struct stat info;
      if (calls.fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) return fd;
      calls.close(fd);
      if (use == LockFileUse::ExistingOnly) return -1;
      raise(ErrorMessage::PermissionDenied);
    }
    int error = errno;
    if (noHandleFree(error)) raise(ErrorMessage::TooManyFiles);
    if (use == LockFileUse::ExistingOnly) return -1;
    if (error != ENOENT) {
      // There, but not for this run to write: the run does not belong here.
      if (error == EACCES || error == EPERM || error == ELOOP || error == EROFS || error == ETXTBSY)
        raise(ErrorMessage::PermissionDenied);
      raise(ErrorMessage::PathFileAccessError);
    }
    struct stat stats;
    bool statsExist = calls.lstat(statsTarget.c_str(), &stats) == 0;
    if (!statsExist && errno != ENOENT)
      raise(noHandleFree(errno) ? ErrorMessage::TooManyFiles : ErrorMessage::PathFileAccessError);
    // A directory is no board: its load fails, and nothing is put beside it.
    if (statsExist && S_ISDIR(stats.st_mode)) return -1;
    // Made here and so this run's: only a file made here is given an owner
    // and a mode, never one found, which could be a hard link to any file.
    fd = calls.open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      setUpNewLockFile(calls, fd, statsExist ? &stats : nullptr, lockPath);
      return fd;
    }
    error = errno;
    if (noHandleFree(error)) raise(ErrorMessage::TooManyFiles);
    if (error != EEXIST) return -1;  // a directory that takes no new names
  }
  return -1;
}

}  // namespace

// Closing the lock file's only descriptor releases the lock.
void BoardLock::release() {
  if (handle_ != kNoLock) calls_->close(std::exchange(handle_, kNoLock));
}

BoardLock lockBoard(SystemCalls& calls, std::string_view statsDosPath,
                    std::chrono::milliseconds wait, const BoardWaitDisplay& display,
                    LockFileUse use) {
  if (use == LockFileUse::ExistingOnly && rootRuleApplies(calls)) return BoardLock();
  std::string target = saveTarget(calls, statsDosPath);
  HeldDirectory held;
  if (rootRuleApplies(calls)) {
    std::string name;
    held = holdCheckedDirectory(calls, resolveDosPath(calls, statsDosPath), name);
    target = held.pathOf(name);
  }
  std::string lockPath = containingDirectory(target) + "/" + lockFileName<char>(fileName(target));
  int fd = openLockFile(calls, target, lockPath, use);
  if (fd < 0) return BoardLock();
  BoardLock lock(calls, fd);

  struct flock firstByte {};
  firstByte.l_type = F_WRLCK;
  firstByte.l_whence = SEEK_SET;
  firstByte.l_start = 0;
  firstByte.l_len = 1;
  bool waiting = false;
  const auto giveUp = std::chrono::steady_clock::now() + wait;
  while (calls.setOfdLock(fd, firstByte) != 0) {
    int error = errno;
    bool taken = error == EAGAIN || error == EACCES;
    if (taken) {
      if (!waiting) display(true);
      waiting = true;
      auto now = std::chrono::steady_clock::now();
      if (now < giveUp) {
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(kRetryInterval, giveUp - now));
        continue;
      }
    }
    if (waiting) display(false);
    if (taken) raise(ErrorMessage::PermissionDenied);
    if (noHandleFree(error)) raise(ErrorMessage::TooManyFiles);
    return BoardLock();  // no locks here: go on without
  }
  if (waiting) display(false);
  if (use == LockFileUse::CreateIfMissing) removeLeftoverTemporaries(calls, target);
  return lock;
}

}  // namespace platform
