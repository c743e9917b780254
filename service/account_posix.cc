/*
 * Decides which account a step serves a board as, reads that account from the system's user and
 * group databases, and makes the process become it. chooseAccount only returns a decision and
 * changes nothing; becomeAccount acts on an account and ends in dropCapabilities, so a successful
 * switch also leaves no capability behind. Failures come back as false with a reason, and identity
 * and capabilities are read back from the kernel after they are set.
 */
#include "service/account.h"

#include <errno.h>
#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace service {
namespace {

// The group a board owner without an entry is answered as where the
// directory's group is root's: the kernel's overflow group, which owns
// nothing.
constexpr gid_t kNoGroup = 65534;

// Version 3 of the interface splits each 64-bit set into two 32-bit words, hence the array of two.
// A failed read counts as holding a capability, so dropCapabilities cannot succeed on an unknown
// state.
bool anyCapability() {
  __user_cap_header_struct header{};
  header.version = _LINUX_CAPABILITY_VERSION_3;
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return true;
  for (const auto& word : data) {
    if (word.effective != 0 || word.permitted != 0 || word.inheritable != 0) return true;
  }
  return false;
}

// Reads errno, so it must run before another call can change it.
std::string errorText(const char* call) { return std::string(call) + ": " + std::strerror(errno); }

}  // namespace

std::optional<Account> filesAccount(uid_t uid) {
  struct passwd* entry = ::getpwuid(uid);
  if (entry == nullptr) return std::nullopt;
  Account account;
  account.name = entry->pw_name;
  account.uid = entry->pw_uid;
  account.gid = entry->pw_gid;
  int count = 16;
  for (;;) {
    // getgrouplist returns a negative value when the buffer is too small and puts the needed count
    // in wanted: with 40 groups the first pass offers 16, gets 40 back, and the second pass fits.
    account.groups.resize(count);
    int wanted = count;
    if (::getgrouplist(entry->pw_name, entry->pw_gid, account.groups.data(), &wanted) >= 0) {
      account.groups.resize(wanted);
      return account;
    }
    // A failure that asks for no more room would repeat forever, so it ends the lookup.
    if (wanted <= count) return std::nullopt;
    count = wanted;
  }
}

StepAccount chooseAccount(uid_t effectiveUid, const struct stat& board, bool asRoot,
                          const AccountLookup& lookup, const std::string& unit,
                          const std::string& boardPath) {
  StepAccount chosen;
  // An account that a drop-in named, or a board of root's served as root.
  if (effectiveUid != 0) return chosen;
  if (board.st_uid == 0) {
    if (!asRoot) {
      chosen.refusal = "refusing to run logtally as root in " + boardPath +
                       ", which root owns. Give the directory to the board's account (chown), "
                       "or name the account in a drop-in, /etc/systemd/system/" +
                       unit +
                       ".d/account.conf: User= and Group= under [Service], then "
                       "systemctl daemon-reload (or Environment=LOGTALLY_AS_ROOT=yes there to "
                       "run as root).";
    }
    // With asRoot both switches and refusal stay at their defaults: the step goes on as root.
    return chosen;
  }
  chosen.switches = true;
  if (std::optional<Account> owner = lookup(board.st_uid)) {
    chosen.account = *owner;
    return chosen;
  }
  // Answered as the bare uid: enough to take the request and write the
  // markers, never enough to run anything.
  chosen.account.name = std::to_string(board.st_uid);
  chosen.account.uid = board.st_uid;
  // A board of uid 1500 and group 0 gets gid 65534, so root's group is not carried over. The
  // groups stay empty, and setgroups in becomeAccount then clears the inherited list.
  chosen.account.gid = board.st_gid != 0 ? board.st_gid : kNoGroup;
  chosen.refusal = "refusing to run logtally for " + boardPath + ": its owner, uid " +
                   std::to_string(board.st_uid) +
                   ", has no entry in /etc/passwd, so its groups are unknown. Give the "
                   "directory to an account of this system, or name one in a drop-in "
                   "(User= and Group=).";
  return chosen;
}

// The user changes last: leaving uid 0 clears the effective capabilities, and setgroups and
// setresgid need one of them.
bool becomeAccount(const Account& account, std::string& reason) {
  if (::setgroups(account.groups.size(), account.groups.data()) != 0) {
    reason = errorText("setgroups");
    return false;
  }
  if (::setresgid(account.gid, account.gid, account.gid) != 0) {
    reason = errorText("setresgid");
    return false;
  }
  if (::setresuid(account.uid, account.uid, account.uid) != 0) {
    reason = errorText("setresuid");
    return false;
  }
  uid_t real, effective, saved;
  gid_t realGroup, effectiveGroup, savedGroup;
  if (::getresuid(&real, &effective, &saved) != 0 ||
      ::getresgid(&realGroup, &effectiveGroup, &savedGroup) != 0 || real != account.uid ||
      effective != account.uid || saved != account.uid || realGroup != account.gid ||
      effectiveGroup != account.gid || savedGroup != account.gid) {
    reason = "the identity did not change to uid " + std::to_string(account.uid) + ", gid " +
             std::to_string(account.gid);
    return false;
  }
  // Setting only the effective uid to 0 must fail here; -1 leaves the other two alone. For uid 0
  // the test would mean nothing, so it is skipped.
  if (account.uid != 0 && ::setresuid(-1, 0, -1) == 0) {
    reason = "root's uid could be taken back";
    return false;
  }
  return dropCapabilities(reason);
}

bool dropCapabilities(std::string& reason) {
  // EINVAL: a kernel without ambient capabilities, which has none to clear.
  if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL) {
    reason = errorText("prctl");
    return false;
  }
  __user_cap_header_struct header{};
  header.version = _LINUX_CAPABILITY_VERSION_3;
  __user_cap_data_struct none[2]{};
  // The zeroed words empty the effective, permitted and inheritable sets; capset has no field for
  // the ambient one, which prctl cleared above.
  if (::syscall(SYS_capset, &header, none) != 0) {
    reason = errorText("capset");
    return false;
  }
  if (anyCapability()) {
    reason = "capabilities remain";
    return false;
  }
  return true;
}

}  // namespace service
