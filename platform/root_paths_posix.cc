// Implementation details. The walk keeps a stack of the directories it has
// passed, each open with O_PATH, so that ".." in a path or a link goes back
// to a directory already checked, and a link's text is read from the link
// it opened (readlinkat with an empty name).
#include "platform/root_paths.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/dos_path.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/files_posix.h"
#include "platform/temporary_names.h"

namespace platform {
namespace {

constexpr int kMaxLinks = 40;  // the kernel's own limit

struct Step {
  int fd;
  struct stat info;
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

[[noreturn]] void refuse(SystemCalls& calls, const std::string& path, const std::string& who) {
  std::string line = "Refusing to run as root: " + path + " can be changed by " + who +
                     "; run this program as the board's account instead.\n";
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t n = calls.write(STDERR_FILENO, rest.data(), rest.size());
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  raise(ErrorMessage::PermissionDenied);
}

// Who besides root could change what is under a directory, or the file
// itself: "" when nobody. entryUid is the owner of the entry the walk goes
// on to, which a sticky directory keeps from everyone but its owner.
std::string othersWhoMayChange(const struct stat& info, bool directory, uid_t entryUid) {
  if (info.st_uid != 0) return accountOf(info.st_uid);
  if (directory && (info.st_mode & S_ISVTX) && entryUid == 0) return "";
  if (info.st_mode & S_IWOTH) return "every user";
  if ((info.st_mode & S_IWGRP) && info.st_gid != 0) return groupOf(info.st_gid);
  return "";
}

void checkStep(SystemCalls& calls, const Step& directory, const struct stat& entry,
               const std::string& entryPath) {
  std::string who = othersWhoMayChange(directory.info, true, entry.st_uid);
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

  // Walks path, links followed, to the directory of its final target; the
  // target's name is left in finalName, and whether it exists in info.
  // Returns the directory's descriptor, which is then the caller's.
  int toTarget(const std::string& path, std::string& finalName, struct stat& info, bool& exists) {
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
          finalName = name;
          exists = false;
          return release();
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
        calls_.close(fd);
        finalName = name;
        info = entry;
        exists = true;
        return release();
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
  int release() {
    Step top = stack_.back();
    stack_.pop_back();
    for (const Step& step : stack_) calls_.close(step.fd);
    stack_.clear();
    return top.fd;
  }

  SystemCalls& calls_;
  std::vector<Step> stack_;
};

}  // namespace

HeldDirectory::HeldDirectory(HeldDirectory&& other) noexcept
    : calls_(other.calls_), fd_(std::exchange(other.fd_, -1)) {}

HeldDirectory& HeldDirectory::operator=(HeldDirectory&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) calls_->close(fd_);
    calls_ = other.calls_;
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

HeldDirectory::~HeldDirectory() {
  if (fd_ >= 0) calls_->close(fd_);
}

std::string HeldDirectory::pathOf(const std::string& name) const {
  return "/proc/self/fd/" + std::to_string(fd_) + "/" + name;
}

bool rootRuleApplies(SystemCalls& calls) { return calls.geteuid() == 0; }

HeldDirectory holdCheckedDirectory(SystemCalls& calls, const std::string& target,
                                   std::string& finalName) {
  Walk walk(calls);
  struct stat info;
  bool exists = false;
  int fd = walk.toTarget(target, finalName, info, exists);
  HeldDirectory held(calls, fd);
  // Without /proc the held directory has no name to write through: fail
  // rather than go on without the lock file or the checked path.
  struct stat direct;
  struct stat named;
  if (calls.fstat(fd, &direct) != 0 || calls.stat(held.pathOf("").c_str(), &named) != 0 ||
      direct.st_dev != named.st_dev || direct.st_ino != named.st_ino)
    raise(ErrorMessage::PathFileAccessError);
  return held;
}

void refuseRootRunLedByOthers(SystemCalls& calls, std::string_view configName,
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
  // The configuration, read from the current directory, decides every other
  // path: the walk to it checks that directory and those above it, and the
  // file itself must be root's too.
  std::string path = resolveDosPath(calls, configName);
  std::string name;
  struct stat info;
  bool exists = false;
  Walk walk(calls);
  calls.close(walk.toTarget(path, name, info, exists));
  if (exists) {
    std::string who = othersWhoMayChange(info, false, 0);
    if (!who.empty()) refuse(calls, path, who);
  }
}

}  // namespace platform
