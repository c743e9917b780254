// Code run as another account, for tests that need more than one: a forked
// child that takes a numeric uid, its primary group and supplementary groups
// (no account need exist) and runs a body whose result is its exit status.
// Only root can do that; canChangeAccount says whether this process can.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace testing_support {

inline bool canChangeAccount() { return ::geteuid() == 0; }

// The body's result, run as uid with gid and groups; -1 where the child could
// not take that account or ended otherwise.
inline int resultAsAccount(uid_t uid, gid_t gid, const std::vector<gid_t>& groups,
                           const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(gid, gid, gid) != 0 ||
        ::setresuid(uid, uid, uid) != 0)
      ::_exit(255);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
    return -1;
  return WEXITSTATUS(status);
}

}  // namespace testing_support
