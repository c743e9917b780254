// Implementation details. The walk keeps a stack of the directories it has
// passed, each open with O_PATH, so that ".." in a path or a link goes back
// to a directory already checked, and a link's text is read from the link
// it opened (readlinkat with an empty name). An ACL is read through
// /proc/self/fd/N of the step's descriptor, which getxattr follows to what
// the descriptor holds.
#include "platform/root_paths.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "platform/acl.h"
#include "platform/dos_path.h"
#include "platform/echoed_text.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/files_posix.h"
#include "platform/temporary_names.h"

namespace platform {
namespace {

constexpr int kMaxLinks = 40;  // the kernel's own limit

struct Step {
  int fd = -1;
  struct stat info {};
  std::string path;  // as walked, for the refusal's line
};

std::string joined(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

std::string accountOf(uid_t uid) {
  std::vector<char> buffer(4096);
  passwd entry;
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
    return "user " + std::string(found->pw_name) + " (uid " + std::to_string(uid) + ")";
  return "user " + std::to_string(uid);
}

std::string groupOf(gid_t gid) {
  std::vector<char> buffer(4096);
  group entry;
  group* found = nullptr;
  if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
    return "the members of group " + std::string(found->gr_name) + " (gid " + std::to_string(gid) +
           ")";
  return "the members of group " + std::to_string(gid);
}

std::string procPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

[[noreturn]] void refuse(SystemCalls& calls, const std::string& path, const std::string& who) {
  writeRunNotice(calls, "Refusing to run as root: " + path + " can be changed by " + who +
                            "; run this program as the board's account instead.");
  raise(ErrorMessage::PermissionDenied);
}

// A named user or group of an ACL, root and gid 0 aside: "" when none.
std::string namedWriter(const AclWriters& writers) {
  for (std::uint32_t uid : writers.users) {
    if (uid != 0) return accountOf(uid);
  }
  for (std::uint32_t gid : writers.groups) {
    if (gid != 0) return groupOf(gid);
  }
  return "";
}

// Who besides root could change what is under a directory, or the file
// itself (fd, an O_PATH descriptor of it): "" when nobody. entryUid is the
// owner of the entry the walk goes on to, which a sticky directory keeps
// from everyone but its owner, whatever the directory's ACL grants.
std::string othersWhoMayChange(SystemCalls& calls, int fd, const struct stat& info, bool directory,
                               uid_t entryUid) {
  if (info.st_uid != 0) return accountOf(info.st_uid);
  if (directory && (info.st_mode & S_ISVTX) && entryUid == 0) return "";
  if (info.st_mode & S_IWOTH) return "every user";
  std::optional<Acl> acl = readAcl(calls, procPathOf(fd), kAccessAclName);
  if (!acl) return (info.st_mode & S_IWGRP) && info.st_gid != 0 ? groupOf(info.st_gid) : "";
  // The group bits are the mask here: the owning group writes only as its
  // own entry says.
  AclWriters writers = aclWriters(*acl, true);
  if (writers.owningGroup && info.st_gid != 0) return groupOf(info.st_gid);
  return namedWriter(writers);
}

// Who could change what root makes in a target's directory: a named entry
// of its default ACL that may write.
std::string othersWhoMayChangeNewEntries(SystemCalls& calls, int fd) {
  std::optional<Acl> acl = readAcl(calls, procPathOf(fd), kDefaultAclName);
  return acl ? namedWriter(aclWriters(*acl, false)) : "";
}

void checkStep(SystemCalls& calls, const Step& directory, const struct stat& entry,
               const std::string& entryPath) {
  std::string who = othersWhoMayChange(calls, directory.fd, directory.info, true, entry.st_uid);
  if (!who.empty()) refuse(calls, directory.path, who);
  if (S_ISLNK(entry.st_mode) && entry.st_uid != 0)
    refuse(calls, entryPath, accountOf(entry.st_uid));
}

bool namesNoUsableFile(ErrorMessage message) {
  switch (message) {
    case ErrorMessage::FileNotFound:
    case ErrorMessage::PathNotFound:
    case ErrorMessage::BadFileName:
    case ErrorMessage::BadFileNameOrNumber:
    case ErrorMessage::DeviceUnavailable:
      return true;
    default:
      return false;
  }
}

std::vector<std::string> componentsOf(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    if (slash > at) parts.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return parts;
}

// Adds path's components in front of what is left to walk (kept reversed).
void pushComponents(std::vector<std::string>& pending, const std::string& path) {
  std::vector<std::string> parts = componentsOf(path);
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) pending.push_back(*part);
}

// Where a walk ended: the directory that holds the final target, and the
// target's own O_PATH descriptor where it exists and was asked for. Both
// descriptors are then the caller's.
struct Reached {
  Step directory;
  std::string name;
  bool exists = false;
  int entry = -1;
  struct stat info {};
};

class Walk {
 public:
  explicit Walk(SystemCalls& calls) : calls_(calls) {}
  ~Walk() {
    for (const Step& step : stack_) calls_.close(step.fd);
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  void startAtRoot() {
    while (stack_.size() > 1) pop();
    if (!stack_.empty()) return;
    int fd = calls_.openat(AT_FDCWD, "/", O_PATH | O_DIRECTORY, 0);
    if (fd < 0) raise(createFailure(errno));
    stack_.push_back({fd, {}, "/"});
    if (calls_.fstat(fd, &stack_.back().info) != 0) raise(ErrorMessage::PathFileAccessError);
  }

  // Walks path, links followed, to the directory of its final target.
  // keepEntry: the target's descriptor is kept open in what is returned.
  Reached toTarget(const std::string& path, bool keepEntry) {
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/') {
      std::string current;
      if (!calls_.currentDirectory(current)) raise(createFailure(errno));
      absolute = current + "/" + absolute;
    }
    startAtRoot();
    std::vector<std::string> pending;
    pushComponents(pending, absolute);
    int links = 0;
    while (!pending.empty()) {
      std::string name = std::move(pending.back());
      pending.pop_back();
      if (name == ".") continue;
      if (name == "..") {
        if (stack_.size() > 1) pop();
        continue;
      }
      const Step& directory = stack_.back();
      std::string entryPath = joined(directory.path, name);
      bool last = pending.empty();
      int fd = calls_.openat(directory.fd, name.c_str(), O_PATH | O_NOFOLLOW, 0);
      if (fd < 0) {
        int error = errno;
        if (error == ENOENT && last) {
          // Root makes it: the entry will be root's.
          struct stat none {};
          checkStep(calls_, directory, none, entryPath);
          Reached reached;
          reached.name = name;
          reached.directory = release();
          return reached;
        }
        raise(createFailure(error));
      }
      struct stat entry;
      if (calls_.fstat(fd, &entry) != 0) {
        calls_.close(fd);
        raise(ErrorMessage::PathFileAccessError);
      }
      checkStep(calls_, directory, entry, entryPath);
      if (S_ISLNK(entry.st_mode)) {
        std::vector<char> text(static_cast<std::size_t>(entry.st_size > 0 ? entry.st_size : 255) +
                               1);
        ssize_t n = calls_.readlinkat(fd, "", text.data(), text.size());
        calls_.close(fd);
        if (n <= 0 || static_cast<std::size_t>(n) == text.size() || ++links > kMaxLinks)
          raise(ErrorMessage::PathFileAccessError);
        std::string target(text.data(), static_cast<std::size_t>(n));
        if (target[0] == '/') startAtRoot();
        pushComponents(pending, target);
        continue;
      }
      if (last) {
        Reached reached;
        reached.name = name;
        reached.exists = true;
        reached.info = entry;
        if (keepEntry) {
          reached.entry = fd;
        } else {
          calls_.close(fd);
        }
        reached.directory = release();
        return reached;
      }
      if (!S_ISDIR(entry.st_mode)) {
        calls_.close(fd);
        raise(ErrorMessage::PathNotFound);
      }
      stack_.push_back({fd, entry, entryPath});
    }
    raise(ErrorMessage::PathFileAccessError);  // the path names a directory
  }

 private:
  void pop() {
    calls_.close(stack_.back().fd);
    stack_.pop_back();
  }
  // The directory on top, handed to the caller.
  Step release() {
    Step top = stack_.back();
    stack_.pop_back();
    for (const Step& step : stack_) calls_.close(step.fd);
    stack_.clear();
    return top;
  }

  SystemCalls& calls_;
  std::vector<Step> stack_;
};

}  // namespace

HeldDirectory::HeldDirectory(HeldDirectory&& other) noexcept
    : calls_(other.calls_),
      fd_(std::exchange(other.fd_, -1)),
      walkedPath_(std::move(other.walkedPath_)),
      info_(other.info_) {}

HeldDirectory& HeldDirectory::operator=(HeldDirectory&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) calls_->close(fd_);
    calls_ = other.calls_;
    fd_ = std::exchange(other.fd_, -1);
    walkedPath_ = std::move(other.walkedPath_);
    info_ = other.info_;
  }
  return *this;
}

HeldDirectory::~HeldDirectory() {
  if (fd_ >= 0) calls_->close(fd_);
}

std::string HeldDirectory::pathOf(const std::string& name) const {
  return procPathOf(fd_) + "/" + name;
}

std::string HeldDirectory::shownPathOf(const std::string& name) const {
  return joined(walkedPath_, name);
}

bool rootRuleApplies(SystemCalls& calls) { return calls.geteuid() == 0; }

HeldDirectory holdCheckedDirectory(SystemCalls& calls, const std::string& target,
                                   std::string& finalName) {
  Walk walk(calls);
  Reached reached = walk.toTarget(target, false);
  Step& directory = reached.directory;
  HeldDirectory held(calls, directory.fd, directory.path, directory.info);
  finalName = reached.name;
  std::string who = othersWhoMayChangeNewEntries(calls, directory.fd);
  if (!who.empty()) refuse(calls, directory.path, who);
  // Without /proc the held directory has no name to write through: fail
  // rather than go on without the lock file or the checked path.
  struct stat named;
  if (calls.stat(held.pathOf("").c_str(), &named) != 0 || directory.info.st_dev != named.st_dev ||
      directory.info.st_ino != named.st_ino)
    raise(ErrorMessage::PathFileAccessError);
  return held;
}

int openCheckedFile(SystemCalls& calls, const std::string& hostPath, bool configuration,
                    struct stat& info) {
  Walk walk(calls);
  Reached reached = walk.toTarget(hostPath, true);
  calls.close(reached.directory.fd);
  if (!reached.exists) raise(ErrorMessage::FileNotFound);
  int entry = reached.entry;
  std::string shown = joined(reached.directory.path, reached.name);
  try {
    if (configuration) {
      std::string who = othersWhoMayChange(calls, entry, reached.info, false, 0);
      if (!who.empty()) refuse(calls, shown, who);
    }
    if (S_ISDIR(reached.info.st_mode)) raise(ErrorMessage::PathFileAccessError);
    if (!S_ISREG(reached.info.st_mode)) raise(ErrorMessage::DeviceUnavailable);
  } catch (...) {
    calls.close(entry);
    throw;
  }
  // The checked file itself, whatever its name now stands for.
  int fd = calls.open(procPathOf(entry).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY, 0);
  int error = errno;
  calls.close(entry);
  // The walk found the file: what fails now (no /proc, say) is no missing file.
  if (fd < 0) {
    raise(error == EMFILE || error == ENFILE ? ErrorMessage::TooManyFiles
                                             : ErrorMessage::PathFileAccessError);
  }
  if (calls.fstat(fd, &info) != 0 || info.st_dev != reached.info.st_dev ||
      info.st_ino != reached.info.st_ino) {
    calls.close(fd);
    raise(ErrorMessage::PathFileAccessError);
  }
  return fd;
}

void refuseEntryOfOthers(SystemCalls& calls, const HeldDirectory& directory,
                         const std::string& name, const struct stat& entry) {
  if (entry.st_uid == 0) return;
  // The walk let others make entries here only through the sticky and the
  // gid-0 exceptions (an ACL's grant shows in the group bits, its mask).
  if (directory.info().st_mode & (S_IWGRP | S_IWOTH))
    refuse(calls, directory.shownPathOf(name), accountOf(entry.st_uid));
}

void writeRunNotice(SystemCalls& calls, const std::string& line) {
  std::string masked = maskControls(line) + "\n";
  std::string_view rest = masked;
  while (!rest.empty()) {
    ssize_t n = calls.write(STDERR_FILENO, rest.data(), rest.size());
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

void refuseRootRunLedByOthers(SystemCalls& calls,
                              std::initializer_list<std::string_view> dosTargets) {
  if (!rootRuleApplies(calls)) return;
  // The lock file is opened with O_NOFOLLOW in the statistics file's
  // directory, which the first walk checks.
  for (std::string_view dosTarget : dosTargets) {
    try {
      std::string name;
      holdCheckedDirectory(calls, resolveDosPath(calls, dosTarget), name);
    } catch (const Failure& failure) {
      // A path that names no usable file is reported by the step that
      // writes it, as in anyone's run; that step's own checked walk refuses
      // in turn should the path have been made usable by then. A refusal,
      // or a check that could not be made, ends the run here.
      if (!namesNoUsableFile(failure.message)) throw;
    }
  }
}

}  // namespace platform
