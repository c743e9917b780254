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

// Removes name in parent, and a directory with everything it holds, never
// following a link; false with the reason of the first entry that stays.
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
  std::string aside = "." + name + "." + std::to_string(request.st_ino);
  if (::renameat2(board, name.c_str(), board, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
  // A name left aside by an earlier request, or a file system that cannot
  // rename without replacing: a name no one can foresee.
  if (errno != EEXIST && errno != EINVAL) return "";
  aside += "." + randomCharacters(8);
  if (::renameat(board, name.c_str(), board, aside.c_str()) == 0) return aside;
  return "";
}

}  // namespace

RequestTaking takeRequests(int board) {
  RequestTaking taking;
  for (std::string_view requestName : kRequestNames) {
    std::string name(requestName);
    std::string aside = renameAside(board, name);
    if (aside.empty()) {
      if (errno != ENOENT) taking.untaken.push_back(name + ": " + reasonOf(errno));
      continue;
    }
    std::string reason;
    if (!removeEntry(board, aside, 0, reason)) taking.leftAside.push_back(reason);
  }
  return taking;
}

bool requestWaiting(int board) {
  for (std::string_view name : kRequestNames) {
    struct stat request;
    if (::fstatat(board, std::string(name).c_str(), &request, AT_SYMLINK_NOFOLLOW) == 0)
      return true;
  }
  return false;
}

}  // namespace service
