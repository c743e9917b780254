// POSIX ACLs as Linux keeps them, in the extended attributes
// system.posix_acl_access (who may use the file) and
// system.posix_acl_default (what a directory gives the entries made in it).
// A grant in an ACL is as real as a mode bit: the root rule counts them, and
// the board's lock file takes the statistics file's writers from it.
//
// Implementation details: the value is a little-endian 32-bit version word
// (2) followed by 8-byte entries, each a 16-bit tag, 16-bit permissions (4
// read, 2 write, 1 execute) and a 32-bit user or group id, sorted by tag.
// Where an ACL names users or groups, the mode's group bits are its mask,
// which limits every named entry and the owning group's own entry.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_calls.h"

namespace platform {

inline constexpr char kAccessAclName[] = "system.posix_acl_access";
inline constexpr char kDefaultAclName[] = "system.posix_acl_default";

enum class AclTag : std::uint16_t {
  Owner = 0x01,
  User = 0x02,
  OwningGroup = 0x04,
  Group = 0x08,
  Mask = 0x10,
  Others = 0x20,
};

inline constexpr std::uint16_t kAclRead = 4;
// The id of an entry that names nobody, as the system writes it.
inline constexpr std::uint32_t kAclNoId = 0xFFFFFFFF;
inline constexpr std::uint16_t kAclWrite = 2;

struct AclEntry {
  AclTag tag;
  std::uint16_t permissions;
  std::uint32_t id;  // of a named user or group; ignored for the others
  bool operator==(const AclEntry&) const = default;
};

using Acl = std::vector<AclEntry>;

// The entries of an extended attribute's value; nothing when the value is no
// such ACL (short, ragged, another version, an unknown tag).
std::optional<Acl> parseAcl(std::string_view value);
// The value that holds acl.
std::string aclValue(const Acl& acl);

// Who besides the file's owner and all users an ACL lets write.
struct AclWriters {
  bool owningGroup = false;
  std::vector<std::uint32_t> users;
  std::vector<std::uint32_t> groups;
};

// masked: an access ACL, whose mask limits the owning group and the named
// entries, so that a mask without write is no grant. A default ACL is read
// unmasked, since the mode that root's save then gives a new file (fchmod)
// sets that file's mask anew.
AclWriters aclWriters(const Acl& acl, bool masked);

// An ACL for a file that only acl's writers may open (the board's lock
// file): read and write for each entry that may write, the mask included,
// nothing for the rest and nothing for all users.
Acl writersOnly(const Acl& acl);
// The three entries that the mode's owner, group and other bits are.
Acl aclOfMode(mode_t mode);

// The ACL of that name on path (links followed, so /proc/self/fd/N reaches
// an O_PATH descriptor's file): nothing when the file has none or its file
// system keeps none (ENODATA, ENOTSUP). Any other error, or a value that is
// no ACL, is "Path/File access error": the check cannot be made.
std::optional<Acl> readAcl(SystemCalls& calls, const std::string& path, const char* name);

}  // namespace platform
