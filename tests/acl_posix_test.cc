// The ACL values as Linux stores them, read and written without the system:
// what a value must be to be read at all, and who it lets write, the mask
// and the owning group included. The system's own ACLs, set with setfacl,
// are in the root rule's table (board_lock_users_posix_test.cc).
#include "platform/acl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::Acl;
using platform::AclTag;

constexpr std::uint32_t kMember = 61011;
constexpr std::uint32_t kBbs = 61010;

// user::rw- user:61011:rwx group::r-x group:61010:rw- mask::MASK other::r--
Acl namedAcl(std::uint16_t mask) {
  return {{AclTag::Owner, 6, 0},    {AclTag::User, 7, kMember}, {AclTag::OwningGroup, 5, 0},
          {AclTag::Group, 6, kBbs}, {AclTag::Mask, mask, 0},    {AclTag::Others, 4, 0}};
}

TEST(Acl, ValuesReadOnlyWhenWhole) {
  // Version 2, then user::rw- group::r-- other::---: tag, permissions, no id.
  EXPECT_EQ(platform::aclValue(platform::aclOfMode(0640)),
            std::string("\x02\0\0\0"
                        "\x01\0\x06\0\xff\xff\xff\xff"
                        "\x04\0\x04\0\xff\xff\xff\xff"
                        "\x20\0\0\0\xff\xff\xff\xff",
                        28));
  std::string named = platform::aclValue(namedAcl(7));
  ASSERT_EQ(named.size(), 4u + 6 * 8);
  EXPECT_EQ(named.substr(12, 8), std::string("\x02\0\x07\0\x53\xee\0\0", 8));  // 61011 = 0xEE53
  EXPECT_EQ(platform::parseAcl(named), namedAcl(7));

  struct Bad {
    const char* name;
    std::string value;
  };
  std::string otherVersion = named;
  otherVersion[0] = '\x01';
  std::string unknownTag = named;
  unknownTag[4 + 8] = '\x40';
  const Bad bad[] = {
      {"empty", ""},
      {"a version word alone, cut", named.substr(0, 3)},
      {"a ragged entry", named.substr(0, named.size() - 1)},
      {"another version", otherVersion},
      {"an unknown tag", unknownTag},
  };
  for (const Bad& b : bad) EXPECT_FALSE(platform::parseAcl(b.value).has_value()) << b.name;
  EXPECT_EQ(platform::parseAcl(named.substr(0, 4)), Acl{}) << "a version word and no entry";
}

TEST(Acl, WritersAreTheEntriesThatMayWriteAfterTheMask) {
  struct Case {
    const char* name;
    Acl acl;
    bool masked;
    bool owningGroup;
    std::vector<std::uint32_t> users;
    std::vector<std::uint32_t> groups;
  };
  const Case cases[] = {
      {"the mode alone, group read only", platform::aclOfMode(0754), true, false, {}, {}},
      {"the mode alone, group writes", platform::aclOfMode(0774), true, true, {}, {}},
      {"named entries under a full mask", namedAcl(7), true, false, {kMember}, {kBbs}},
      {"a mask without write", namedAcl(5), true, false, {}, {}},
      {"a mask of write alone", namedAcl(2), true, false, {kMember}, {kBbs}},
      {"a default ACL: its mask is not the new file's",
       namedAcl(5),
       false,
       false,
       {kMember},
       {kBbs}},
      {"the owning group writes, the mask lets it",
       {{AclTag::Owner, 7, 0},
        {AclTag::OwningGroup, 7, 0},
        {AclTag::Mask, 7, 0},
        {AclTag::Others, 5, 0}},
       true,
       true,
       {},
       {}},
      {"the owning group writes, the mask does not",
       {{AclTag::Owner, 7, 0},
        {AclTag::OwningGroup, 7, 0},
        {AclTag::Mask, 5, 0},
        {AclTag::Others, 5, 0}},
       true,
       false,
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::AclWriters writers = platform::aclWriters(c.acl, c.masked);
    EXPECT_EQ(writers.owningGroup, c.owningGroup);
    EXPECT_EQ(writers.users, c.users);
    EXPECT_EQ(writers.groups, c.groups);
  }
}

// The lock file's ACL: read and write for whoever may write, the mask
// included, nothing for the rest and for all users.
TEST(Acl, TheLockFileTakesTheWritersOnly) {
  Acl acl = namedAcl(7);
  acl.back().permissions = 6;  // even all users writing gives them no lock
  Acl expected = {{AclTag::Owner, 6, 0},    {AclTag::User, 6, kMember}, {AclTag::OwningGroup, 0, 0},
                  {AclTag::Group, 6, kBbs}, {AclTag::Mask, 6, 0},       {AclTag::Others, 0, 0}};
  EXPECT_EQ(platform::writersOnly(acl), expected);
  EXPECT_EQ(platform::aclWriters(platform::writersOnly(acl), true).users,
            std::vector<std::uint32_t>{kMember});
}

}  // namespace
