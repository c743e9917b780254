// A run by root is never led by another user. When the effective user is
// root, nobody else may be able to change anything that decides where the
// run writes: the configuration file, the current directory it is read
// from, and each target (the statistics file, the bulletin, the board's lock
// file). For each, every directory from it up to / and every symbolic link
// on the way must belong to root and be writable by nobody else, except a
// sticky directory whose entry on the way belongs to root, and a directory
// whose group is gid 0. The same stance as logrotate's check of insecure
// parent directories and OpenSSH's StrictModes.
//
// The check is a walk from / that opens each step with O_PATH | O_NOFOLLOW
// and looks at what it opened, so what it checks is what it holds. Root's
// saves then create, rename and remove through the directory the walk holds
// open (named by /proc/self/fd), so that nothing swapped in after the check
// is followed. Runs by any other user, and every run on Windows, are
// unchanged.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/system_calls.h"

namespace platform {

// For a run by root: refuses, with one plain line on standard error that
// names the path and the account that could change it, and then "Permission
// denied", when another user could change where the run writes: any of the
// targets (DOS paths; their lock file beside the first), the current
// directory or the file configName in it. A target whose path names no
// usable file is left to the step that writes it, so that its report is
// anyone's. Does nothing for anyone else.
void refuseRootRunLedByOthers(SystemCalls& calls, std::string_view configName,
                              std::initializer_list<std::string_view> dosTargets);

#ifndef _WIN32
// A directory reached by a checked walk and held open while it is written in.
class HeldDirectory {
 public:
  HeldDirectory() = default;
  HeldDirectory(SystemCalls& calls, int fd) : calls_(&calls), fd_(fd) {}
  HeldDirectory(HeldDirectory&& other) noexcept;
  HeldDirectory& operator=(HeldDirectory&& other) noexcept;
  ~HeldDirectory();

  bool held() const { return fd_ >= 0; }
  // The host path of name in the held directory, through its descriptor.
  std::string pathOf(const std::string& name) const;

 private:
  SystemCalls* calls_ = nullptr;
  int fd_ = -1;
};

// True when the run is root's, so that its targets are reached by checked walks.
bool rootRuleApplies(SystemCalls& calls);

// The directory that holds target's final target (symbolic links followed),
// reached from / with every step checked as above, and the final target's
// name in it. A failed check refuses as refuseRootRunLedByOthers does;
// a walk that cannot go on fails as opening the target for writing would.
HeldDirectory holdCheckedDirectory(SystemCalls& calls, const std::string& target,
                                   std::string& finalName);
#endif

}  // namespace platform
