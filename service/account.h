// Whom each step of the board's service runs as. systemd starts the steps as
// root, with only the capabilities to change identity, unless a drop-in
// names the account (User=). A step then takes the owner of the board's
// directory, its working directory, and becomes that account for good
// before it touches the directory: the owner's uid, primary group and
// supplementary groups, read from the files databases (the sandbox allows
// no socket, so nothing else answers). A directory that root owns is served
// as root only where the operator asked for it (LOGTALLY_AS_ROOT=yes).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace service {

struct Account {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // the supplementary groups, the primary one among them
};

// The account of a uid with its groups, or nothing where the databases hold
// no entry for it.
using AccountLookup = std::function<std::optional<Account>(uid_t)>;
std::optional<Account> filesAccount(uid_t uid);

struct StepAccount {
  // Whether the step must become account before it touches the board.
  bool switches = false;
  Account account;
  // Why logtally must not run for this board; empty where it may. A refused
  // board is still answered: its request taken, its markers written, as the
  // account above.
  std::string refusal;
};

// Whom a step that runs as effectiveUid serves the board whose directory is
// board as. asRoot is the operator's LOGTALLY_AS_ROOT=yes; unit and
// boardPath only go into the refusal.
StepAccount chooseAccount(uid_t effectiveUid, const struct stat& board, bool asRoot,
                          const AccountLookup& lookup, const std::string& unit,
                          const std::string& boardPath);

// Becomes account for good: groups, then group, then user, then gives up
// every capability and checks that neither root's uid nor a capability can
// be taken back. False with the reason where any of that fails; the process
// must then end.
bool becomeAccount(const Account& account, std::string& reason);

// Gives up every capability (permitted, effective, inheritable, ambient),
// so that neither the step nor the program it starts holds one: the unit
// hands the steps theirs as ambient capabilities and keeps root from
// gaining any at exec (SecureBits=noroot), so a run that stays root holds
// none. False with the reason where one remains.
bool dropCapabilities(std::string& reason);

}  // namespace service
