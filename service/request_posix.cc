/*
 * Clears requests and leftovers out of the board's directory, working from an open descriptor
 * rather than from a path. takeRequests first renames each request aside, which ends its standing
 * as a request, and then tries to delete it; one that resists keeps a name that removeLeftovers
 * looks for in a later call. Both delete through removeWhole, whose recursion reports the first
 * obstacle and still removes what it can.
 */
#include "service/request.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "service/board_names.h"
#include "service/random_name.h"

namespace service {
namespace {

// How deep a taken directory is followed down; what lies deeper stays.
constexpr int kDeepestRemoval = 32;

std::string reasonOf(int error) { return std::strerror(error); }

// Tries a plain unlink first, which removes a link itself and not its target; only EISDIR leads to
// the descent. depth is 0 for the name given to removeWhole, so a directory at depth 32 is refused
// while a file there can still go.
bool removeEntry(int parent, const std::string& name, int depth, std::string& reason) {
  if (::unlinkat(parent, name.c_str(), 0) == 0) return true;
  if (errno != EISDIR) {
    reason = name + ": " + reasonOf(errno);
    return false;
  }
  if (depth >= kDeepestRemoval) {
    reason = name + ": nested too deep";
    return false;
  }
  // O_NOFOLLOW makes the open fail if a link has taken the directory's place since the unlink.
  int directory = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (directory < 0) {
    reason = name + ": " + reasonOf(errno);
    return false;
  }
  DIR* listing = ::fdopendir(directory);
  if (listing == nullptr) {
    reason = name + ": " + reasonOf(errno);
    ::close(directory);
    return false;
  }
  std::vector<std::string> entries;
  while (struct dirent* entry = ::readdir(listing)) {
    std::string entryName = entry->d_name;
    if (entryName != "." && entryName != "..") entries.push_back(entryName);
  }
  bool removed = true;
  for (const std::string& entry : entries) {
    std::string inner;
    if (!removeEntry(::dirfd(listing), entry, depth + 1, inner)) {
      // Only the first failure is kept, its path built on the way up, such as
      // .TALLY.REQ.77/sub/file; the siblings are still tried.
      if (removed) reason = name + "/" + inner;
      removed = false;
    }
  }
  ::closedir(listing);
  if (removed && ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) {
    reason = name + ": " + reasonOf(errno);
    removed = false;
  }
  return removed;
}

// Renames the request name aside; the name it now has, or empty with
// errno set. ENOENT: no such request.
std::string renameAside(int board, const std::string& name) {
  struct stat request;
  if (::fstatat(board, name.c_str(), &request, AT_SYMLINK_NOFOLLOW) != 0) return "";
  std::string aside = takenRequestName(name, request.st_ino);
  if (::renameat2(board, name.c_str(), board, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
  // A name left aside by an earlier request, or a file system that cannot
  // rename without replacing: a name no one can foresee.
  if (errno != EEXIST && errno != EINVAL) return "";
  aside.append(".").append(randomCharacters(kAsideRandom));
  if (::renameat(board, name.c_str(), board, aside.c_str()) == 0) return aside;
  return "";
}

}  // namespace

bool removeWhole(int parent, const std::string& name, std::string& reason) {
  return removeEntry(parent, name, 0, reason);
}

std::vector<std::string> removeLeftovers(int board) {
  std::vector<std::string> left;
  // A fresh open gives the listing its own read position, and closedir closes this descriptor, not
  // the caller's board.
  int listed = ::openat(board, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (listing == nullptr) {
    if (listed >= 0) ::close(listed);
    left.push_back("cannot list the directory: " + reasonOf(errno));
    return left;
  }
  std::vector<std::string> leftovers;
  while (struct dirent* entry = ::readdir(listing)) {
    if (isServiceLeftover(entry->d_name)) leftovers.push_back(entry->d_name);
  }
  ::closedir(listing);
  for (const std::string& name : leftovers) {
    std::string reason;
    if (!removeWhole(board, name, reason)) left.push_back(reason);
  }
  return left;
}

RequestTaking takeRequests(int board) {
  RequestTaking taking;
  for (std::string_view requestName : kRequestNames) {
    std::string name(requestName);
    std::string aside = renameAside(board, name);
    if (aside.empty()) {
      // ENOENT only means that this spelling is absent. Where the file system ignores case, the
      // first spelling takes the entry and the second ends here.
      if (errno != ENOENT) taking.untaken.push_back(name + ": " + reasonOf(errno));
      continue;
    }
    std::string reason;
    if (!removeWhole(board, aside, reason)) taking.leftAside.push_back(reason);
  }
  return taking;
}

bool requestWaiting(int board) {
  for (std::string_view name : kRequestNames) {
    struct stat request;
    // Links are not followed, so a dangling link counts as a waiting request too.
    if (::fstatat(board, std::string(name).c_str(), &request, AT_SYMLINK_NOFOLLOW) == 0)
      return true;
  }
  return false;
}

}  // namespace service
