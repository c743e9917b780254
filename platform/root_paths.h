// A run by root is never led by another user. When the effective user is
// root, nobody else may be able to change anything that decides where the
// run writes: the configuration file, the current directory it is read
// from, and each target (the statistics file, the bulletin, the board's lock
// file). For each, every directory from it up to / and every symbolic link
// on the way must belong to root and be writable by nobody else, except a
// sticky directory whose entry on the way belongs to root, and a directory
// whose group is gid 0. Writable counts the ACL as well as the mode bits: a
// named user or group whose entry, after the mask, may write is someone
// else who may change the path, and the gid-0 exception holds only while
// the owning group's own entry is that group's only grant. A target's
// directory, where root makes entries, must also have no default ACL that
// lets another account write what root makes there. The same stance as
// logrotate's check of insecure parent directories and OpenSSH's StrictModes.
//
// The check is a walk from / that opens each step with O_PATH | O_NOFOLLOW
// and looks at what it opened, so what it checks is what it holds. The file
// root reads is the one it checked, reopened through its descriptor (named
// by /proc/self/fd); root's saves create, rename and remove through the
// directory the walk holds open, so that nothing swapped in after the check
// is followed. Runs by any other user, and every run on Windows, are
// unchanged.
#pragma once

#include <sys/stat.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "platform/system_calls.h"

namespace platform {

// For a run by root: refuses, with one plain line on standard error that
// names the path and the account that could change it, and then "Permission
// denied", when another user could change where the run writes: any of the
// targets (DOS paths; their lock file beside the first). A target whose path
// names no usable file is left to the step that writes it, so that its
// report is anyone's. Does nothing for anyone else. The configuration is
// checked as it is read (ReadCheck::Configuration in files.h).
void refuseRootRunLedByOthers(SystemCalls& calls,
                              std::initializer_list<std::string_view> dosTargets);

#ifndef _WIN32
// A directory reached by a checked walk and held open while it is written in.
class HeldDirectory {
 public:
  HeldDirectory() = default;
  HeldDirectory(SystemCalls& calls, int fd, std::string walkedPath, const struct stat& info)
      : calls_(&calls), fd_(fd), walkedPath_(std::move(walkedPath)), info_(info) {}
  HeldDirectory(HeldDirectory&& other) noexcept;
  HeldDirectory& operator=(HeldDirectory&& other) noexcept;
  ~HeldDirectory();

  bool held() const { return fd_ >= 0; }
  // The host path of name in the held directory, through its descriptor.
  std::string pathOf(const std::string& name) const;
  // The path of name as the walk reached it, for messages.
  std::string shownPathOf(const std::string& name) const;
  // The directory as the walk checked it.
  const struct stat& info() const { return info_; }

 private:
  SystemCalls* calls_ = nullptr;
  int fd_ = -1;
  std::string walkedPath_;
  struct stat info_ {};
};

// True when the run is root's, so that its targets are reached by checked walks.
bool rootRuleApplies(SystemCalls& calls);

// The directory that holds target's final target (symbolic links followed),
// reached from / with every step checked as above, and the final target's
// name in it. A failed check refuses as refuseRootRunLedByOthers does;
// a walk that cannot go on fails as opening the target for writing would.
HeldDirectory holdCheckedDirectory(SystemCalls& calls, const std::string& target,
                                   std::string& finalName);

// For a run by root: the file at hostPath (links followed) opened for
// reading, the one a checked walk reached, reopened through the walk's own
// descriptor and still that file (device and inode). configuration: the file
// itself decides where the run writes, so it must be root's and writable by
// nobody else, as the directories are. Fails as opening it for reading
// would, and refuses as refuseRootRunLedByOthers does. info is the file's.
int openCheckedFile(SystemCalls& calls, const std::string& hostPath, bool configuration,
                    struct stat& info);

// For a run by root, on an entry that it found in a held directory and uses
// as it stands (the board's lock file): refuses as above when the entry is
// another account's and others may make entries in the directory (a sticky
// one, or one whose group is gid 0), since the entry is then that account's
// doing and could be held against the board.
void refuseEntryOfOthers(SystemCalls& calls, const HeldDirectory& directory,
                         const std::string& name, const struct stat& entry);

// One line on standard error, its control characters masked (echoed_text.h),
// ending in a line feed: what a run tells beside its DOS report.
void writeRunNotice(SystemCalls& calls, const std::string& line);
#endif

}  // namespace platform
