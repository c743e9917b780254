/*
 * Converts ACLs between the bytes of an extended attribute and a list of entries, and works out
 * from the entries who may write. readAcl fetches a value and has parseAcl check it; aclWriters
 * and writersOnly need only the entries. aclValue writes entries in the order given, without
 * sorting, and aclOfMode builds the same kind of list from mode bits.
 */
#include "platform/acl.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/failure.h"

namespace platform {
namespace {

constexpr std::uint32_t kAclVersion = 2;
constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kEntrySize = 8;

// Goes from the highest byte down, so bytes 02 00 give 2. The caller makes sure that at + width
// lies within bytes.
std::uint32_t littleEndian(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = width; i-- > 0;)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void appendLittleEndian(std::string& bytes, std::uint32_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

bool knownTag(std::uint32_t tag) {
  switch (static_cast<AclTag>(tag)) {
    case AclTag::Owner:
    case AclTag::User:
    case AclTag::OwningGroup:
    case AclTag::Group:
    case AclTag::Mask:
    case AclTag::Others:
      return true;
  }
  return false;
}

std::uint16_t permissionsOf(mode_t bits) { return static_cast<std::uint16_t>(bits & 7); }

}  // namespace

std::optional<Acl> parseAcl(std::string_view value) {
  // 28 bytes pass as a header and three entries; 30 do not. A header alone passes and gives an
  // empty ACL.
  if (value.size() < kHeaderSize || (value.size() - kHeaderSize) % kEntrySize != 0)
    return std::nullopt;
  if (littleEndian(value, 0, 4) != kAclVersion) return std::nullopt;
  Acl acl;
  for (std::size_t at = kHeaderSize; at < value.size(); at += kEntrySize) {
    std::uint32_t tag = littleEndian(value, at, 2);
    if (!knownTag(tag)) return std::nullopt;
    acl.push_back({static_cast<AclTag>(tag),
                   static_cast<std::uint16_t>(littleEndian(value, at + 2, 2)),
                   littleEndian(value, at + 4, 4)});
  }
  return acl;
}

std::string aclValue(const Acl& acl) {
  std::string value;
  appendLittleEndian(value, kAclVersion, 4);
  for (const AclEntry& entry : acl) {
    appendLittleEndian(value, static_cast<std::uint32_t>(entry.tag), 2);
    appendLittleEndian(value, entry.permissions, 2);
    appendLittleEndian(value, entry.id, 4);
  }
  return value;
}

AclWriters aclWriters(const Acl& acl, bool masked) {
  // Without a mask entry nothing is masked (an ACL of the three mode entries).
  std::uint16_t mask = 7;
  if (masked) {
    for (const AclEntry& entry : acl) {
      if (entry.tag == AclTag::Mask) mask = entry.permissions;
    }
  }
  AclWriters writers;
  for (const AclEntry& entry : acl) {
    // Permissions 6 under mask 4 leave no write bit, so the entry is passed over. Owner, mask and
    // others may get past this line but are recorded nowhere.
    if ((entry.permissions & mask & kAclWrite) == 0) continue;
    if (entry.tag == AclTag::OwningGroup) writers.owningGroup = true;
    if (entry.tag == AclTag::User) writers.users.push_back(entry.id);
    if (entry.tag == AclTag::Group) writers.groups.push_back(entry.id);
  }
  return writers;
}

Acl writersOnly(const Acl& acl) {
  Acl only = acl;
  for (AclEntry& entry : only) {
    // The mask entry is judged by its own write bit: if it lacks write it becomes 0, and still
    // shuts out named entries that are given 6 here.
    bool writes = entry.tag != AclTag::Others && (entry.permissions & kAclWrite) != 0;
    entry.permissions = writes ? kAclRead | kAclWrite : 0;
  }
  return only;
}

// Mode 0640 gives 6, 4 and 0; bits above the nine are dropped.
Acl aclOfMode(mode_t mode) {
  return {{AclTag::Owner, permissionsOf(mode >> 6), kAclNoId},
          {AclTag::OwningGroup, permissionsOf(mode >> 3), kAclNoId},
          {AclTag::Others, permissionsOf(mode), kAclNoId}};
}

std::optional<Acl> readAcl(SystemCalls& calls, const std::string& path, const char* name) {
  std::string value(4096, '\0');
  for (;;) {
    ssize_t n = calls.getxattr(path.c_str(), name, value.data(), value.size());
    if (n >= 0) {
      value.resize(static_cast<std::size_t>(n));
      break;
    }
    if (errno == ENODATA || errno == ENOTSUP) return std::nullopt;
    if (errno != ERANGE) raise(ErrorMessage::PathFileAccessError);
    // Grown since it was sized: ask for its size and try again.
    n = calls.getxattr(path.c_str(), name, nullptr, 0);
    if (n < 0) {
      if (errno == ENODATA || errno == ENOTSUP) return std::nullopt;
      raise(ErrorMessage::PathFileAccessError);
    }
    // Room for one more entry, in case the ACL grows again before the next try; it also keeps the
    // buffer from being empty, which would only ask for the size.
    value.assign(static_cast<std::size_t>(n) + kEntrySize, '\0');
  }
  std::optional<Acl> acl = parseAcl(value);
  if (!acl) raise(ErrorMessage::PathFileAccessError);
  return acl;
}

}  // namespace platform
