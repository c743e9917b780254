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
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/acl.h"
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

std::string procPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Where the lock file is: lockPath and target (the statistics file's final
// target) are what the calls are given, shown what messages name.
struct LockPlace {
  std::string target;
  std::string lockPath;
  std::string shown;
  const HeldDirectory* held;  // root's checked directory, or null
  std::string lockName;
};

// A failure that concerns the lock file: named on standard error, since
// the DOS report names no file.
[[noreturn]] void failOnLockFile(SystemCalls& calls, const LockPlace& place,
                                 const std::string& what, ErrorMessage message) {
  writeRunNotice(calls, "The board's lock file " + place.shown + " " + what);
  raise(message);
}

[[noreturn]] void failToOpen(SystemCalls& calls, const LockPlace& place, int error) {
  if (noHandleFree(error)) raise(ErrorMessage::TooManyFiles);
  // There, but not for this run to write: the run does not belong here.
  bool theirs =
      error == EACCES || error == EPERM || error == ELOOP || error == EROFS || error == ETXTBSY;
  failOnLockFile(calls, place,
                 "cannot be opened for writing: only those who may write the statistics file "
                 "take the board's lock.",
                 theirs ? ErrorMessage::PermissionDenied : ErrorMessage::PathFileAccessError);
}

// Read and write for the owner and for the group each only if that one may
// write the statistics file (info), nothing for others. Where the statistics
// file has an ACL its group bits are the mask, and the lock file takes the
// ACL's writers too (writersOnly).
mode_t lockFileMode(const struct stat& info) {
  mode_t mode = 0;
  if (info.st_mode & S_IWUSR) mode |= S_IRUSR | S_IWUSR;
  if (info.st_mode & S_IWGRP) mode |= S_IRGRP | S_IWGRP;
  return mode;
}

bool setAcl(SystemCalls& calls, const std::string& path, const Acl& acl) {
  std::string value = aclValue(acl);
  return calls.setxattr(path.c_str(), kAccessAclName, value.data(), value.size()) == 0;
}

// Gives a lock file this run has just made the statistics file's owner,
// group, mode and ACL (stats, when that file exists), as the save gives a
// new file its old one's; for a statistics file not made yet, what the
// first save will give it. What cannot be given is not left half done: the
// file is removed before anyone locks it, and the run fails.
void setUpNewLockFile(SystemCalls& calls, int fd, const struct stat* stats,
                      const std::optional<Acl>& statsAcl, const LockPlace& place) {
  mode_t mode;
  bool given = true;
  if (stats != nullptr) {
    mode = lockFileMode(*stats);
    // Only root may give a file away; the group matters only where it is
    // given access, and a member may give the file the statistics file's.
    given = calls.fchown(fd, stats->st_uid, static_cast<gid_t>(-1)) == 0;
    if (given && (mode & S_IRWXG))
      given = calls.fchown(fd, static_cast<uid_t>(-1), stats->st_gid) == 0;
  } else {
    struct stat planned {};
    planned.st_mode = newFileMode();
    mode = lockFileMode(planned);
  }
  given = given && calls.fchmod(fd, mode) == 0;
  given = given && (!statsAcl || setAcl(calls, procPathOf(fd), writersOnly(*statsAcl)));
  if (!given) {
    // Left as it is, it would keep the statistics file's owner or its other
    // writers out.
    calls.unlink(place.lockPath.c_str());
    calls.close(fd);
    failOnLockFile(calls, place,
                   "could not be given the statistics file's owner, group and mode, and was "
                   "removed; a run by the statistics file's owner makes it.",
                   ErrorMessage::PathFileAccessError);
  }
}

// A lock file found, of this run's account, takes the access that the
// statistics file gives now: the owner's run mends what a change of the
// statistics file's mode or ACL left behind (a read-only one made a lock
// file that nobody could open). found is an O_PATH descriptor of it. Best
// effort: whether the lock file then opens decides the run.
void mendLockFile(SystemCalls& calls, const LockPlace& place, int found, const struct stat& lock) {
  // A second name could make it any file of this account's.
  if (lock.st_uid != calls.geteuid() || lock.st_nlink != 1) return;
  struct stat stats;
  if (calls.stat(place.target.c_str(), &stats) != 0 || !S_ISREG(stats.st_mode)) return;
  std::string path = procPathOf(found);
  try {
    std::optional<Acl> statsAcl = readAcl(calls, place.target, kAccessAclName);
    std::optional<Acl> lockAcl = readAcl(calls, path, kAccessAclName);
    mode_t mode = lockFileMode(stats);
    if (statsAcl) {
      Acl wanted = writersOnly(*statsAcl);
      if (lockAcl != wanted) setAcl(calls, path, wanted);
    } else if (lockAcl) {
      setAcl(calls, path, aclOfMode(mode));  // the mode alone: the ACL goes
    } else if ((lock.st_mode & 07777) != mode) {
      calls.chmod(path.c_str(), mode);
    }
  } catch (const Failure&) {
    // Left as it is.
  }
}

// The lock file that stands, found as an O_PATH descriptor (closed here),
// opened for writing; -1 when the run goes on without it.
int openFoundLockFile(SystemCalls& calls, const LockPlace& place, int found, LockFileUse use) {
  struct stat info;
  if (calls.fstat(found, &info) != 0) {
    calls.close(found);
    raise(ErrorMessage::PathFileAccessError);
  }
  try {
    if (!S_ISREG(info.st_mode)) {
      if (use == LockFileUse::ExistingOnly) {
        calls.close(found);
        return -1;
      }
      failToOpen(calls, place, EACCES);
    }
    // Refused before it could be waited for.
    if (place.held != nullptr) refuseEntryOfOthers(calls, *place.held, place.lockName, info);
  } catch (...) {
    calls.close(found);
    throw;
  }
  if (use == LockFileUse::CreateIfMissing) mendLockFile(calls, place, found, info);
  int fd = calls.open(procPathOf(found).c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY, 0);
  int error = errno;
  calls.close(found);
  if (fd >= 0) return fd;
  if (use == LockFileUse::ExistingOnly && !noHandleFree(error)) return -1;
  failToOpen(calls, place, error);
}

// The lock file opened for writing, -1 when the run goes on without it.
int openLockFile(SystemCalls& calls, const LockPlace& place, LockFileUse use) {
  for (int tries = 0; tries < 3; ++tries) {
    // Looked at before it is opened, and then opened as it was looked at.
    int found = calls.open(place.lockPath.c_str(), O_PATH | O_NOFOLLOW, 0);
    if (found >= 0) return openFoundLockFile(calls, place, found, use);
    int error = errno;
    if (noHandleFree(error)) raise(ErrorMessage::TooManyFiles);
    if (use == LockFileUse::ExistingOnly) return -1;
    if (error != ENOENT) failToOpen(calls, place, error);
    struct stat stats;
    bool statsExist = calls.lstat(place.target.c_str(), &stats) == 0;
    if (!statsExist && errno != ENOENT)
      raise(noHandleFree(errno) ? ErrorMessage::TooManyFiles : ErrorMessage::PathFileAccessError);
    // A directory is no board: its load fails, and nothing is put beside it.
    if (statsExist && S_ISDIR(stats.st_mode)) return -1;
    std::optional<Acl> statsAcl;
    if (statsExist) statsAcl = readAcl(calls, place.target, kAccessAclName);
    // Made here and so this run's: only a file made here is given an owner
    // and a mode, never one found, which could be a hard link to any file.
    int fd = calls.open(place.lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      setUpNewLockFile(calls, fd, statsExist ? &stats : nullptr, statsAcl, place);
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
  LockPlace place;
  place.lockName = lockFileName<char>(fileName(target));
  place.target = target;
  place.lockPath = containingDirectory(target) + "/" + place.lockName;
  place.shown = place.lockPath;
  place.held = held.held() ? &held : nullptr;
  if (held.held()) place.shown = held.shownPathOf(place.lockName);
  int fd = openLockFile(calls, place, use);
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
