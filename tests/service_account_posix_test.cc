// Whom the service's steps run as: the choice for every kind of board and
// caller, with the account databases replaced by a table, and the switch
// itself, made for real in a child as root, which must leave no way back.
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "service/account.h"
#include "tests/support/other_account.h"

namespace {

constexpr uid_t kOwner = 61051;
constexpr gid_t kOwnersGroup = 61050;
constexpr gid_t kBbsGroup = 61059;
constexpr uid_t kStranger = 61052;  // owns boards, has no entry

std::optional<service::Account> tableAccount(uid_t uid) {
  if (uid != kOwner) return std::nullopt;
  return service::Account{"sysop", kOwner, kOwnersGroup, {kOwnersGroup, kBbsGroup}};
}

struct stat boardOwnedBy(uid_t uid, gid_t gid) {
  struct stat board {};
  board.st_uid = uid;
  board.st_gid = gid;
  board.st_mode = S_IFDIR | 0775;
  return board;
}

struct AccountCase {
  const char* name;
  uid_t caller;
  uid_t owner;
  gid_t group;
  bool asRoot;
  bool switches;
  uid_t uid;  // whom it switches to
  gid_t gid;
  const char* refusal;  // a part of the refusal, or empty for none
};

class AccountChoice : public testing::TestWithParam<AccountCase> {};

TEST_P(AccountChoice, ChoosesAndRefusesAsTheBoardNeeds) {
  const AccountCase& c = GetParam();
  service::StepAccount chosen =
      service::chooseAccount(c.caller, boardOwnedBy(c.owner, c.group), c.asRoot, tableAccount,
                             "logtally@srv-bbs.service", "/srv/bbs");
  EXPECT_EQ(chosen.switches, c.switches);
  if (c.switches) {
    EXPECT_EQ(chosen.account.uid, c.uid);
    EXPECT_EQ(chosen.account.gid, c.gid);
  }
  if (*c.refusal == '\0') {
    EXPECT_EQ(chosen.refusal, "");
  } else {
    EXPECT_NE(chosen.refusal.find(c.refusal), std::string::npos) << chosen.refusal;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AccountChoice,
    testing::Values(
        AccountCase{"OwnersBoard", 0, kOwner, kBbsGroup, false, true, kOwner, kOwnersGroup, ""},
        AccountCase{"OwnersBoardAsRootAsked", 0, kOwner, kBbsGroup, true, true, kOwner,
                    kOwnersGroup, ""},
        AccountCase{"NamedAccount", kOwner, 0, 0, false, false, 0, 0, ""},
        AccountCase{"NamedAccountOnAStrangersBoard", kOwner, kStranger, kBbsGroup, false, false, 0,
                    0, ""},
        AccountCase{"RootsBoard", 0, 0, 0, false, false, 0, 0,
                    "refusing to run logtally as root in /srv/bbs, which root owns"},
        AccountCase{"RootsBoardOfTheBbsGroup", 0, 0, kBbsGroup, false, false, 0, 0,
                    "/etc/systemd/system/logtally@srv-bbs.service.d/account.conf: User= and "
                    "Group= under [Service], then systemctl daemon-reload"},
        AccountCase{"RootsBoardAsRootAsked", 0, 0, 0, true, false, 0, 0, ""},
        // Answered as the bare uid, in the board's group or, where that is
        // root's, in the overflow group.
        AccountCase{"OwnerWithoutEntry", 0, kStranger, kBbsGroup, false, true, kStranger, kBbsGroup,
                    "its owner, uid 61052, has no entry in /etc/passwd"},
        AccountCase{"OwnerWithoutEntryInRootsGroup", 0, kStranger, 0, true, true, kStranger, 65534,
                    "has no entry"}),
    [](const testing::TestParamInfo<AccountCase>& info) { return std::string(info.param.name); });

TEST(AccountSwitch, LeavesNoWayBackToRoot) {
  if (!testing_support::canChangeAccount()) GTEST_SKIP() << "needs root to switch accounts";
  // The child starts as root and switches itself, as the step does.
  int result = testing_support::resultAsAccount(0, 0, {0}, [] {
    std::string reason;
    if (!service::becomeAccount(*tableAccount(kOwner), reason)) return 10;
    if (::getuid() != kOwner || ::geteuid() != kOwner || ::getgid() != kOwnersGroup) return 11;
    gid_t groups[8];
    int count = ::getgroups(8, groups);
    if (count != 2 || groups[0] != kOwnersGroup || groups[1] != kBbsGroup) return 12;
    if (::setuid(0) == 0 || ::setresuid(-1, 0, -1) == 0 || ::setgid(0) == 0) return 13;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0 || data[0].permitted != 0 ||
        data[0].effective != 0)
      return 14;
    return 0;
  });
  EXPECT_EQ(result, 0);
}

// Root that stays root gives up its capabilities: then it cannot take
// another uid, nor read what only its DAC override would let it read.
TEST(AccountSwitch, RootThatStaysGivesUpEveryCapability) {
  if (!testing_support::canChangeAccount()) GTEST_SKIP() << "needs root to hold capabilities";
  int result = testing_support::resultAsAccount(0, 0, {0}, [] {
    std::string reason;
    if (!service::dropCapabilities(reason)) return 10;
    if (::setresuid(-1, kOwner, -1) == 0 || ::setgroups(0, nullptr) == 0) return 11;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return 12;
    for (const auto& word : data) {
      if (word.permitted != 0 || word.effective != 0 || word.inheritable != 0) return 13;
    }
    return 0;
  });
  EXPECT_EQ(result, 0);
}

TEST(AccountSwitch, FailsWithTheReasonWhereItCannotSwitch) {
  if (!testing_support::canChangeAccount()) GTEST_SKIP() << "needs root to switch accounts";
  // Without root no switch is possible: the step must say so, not go on.
  int result = testing_support::resultAsAccount(kStranger, kStranger, {kStranger}, [] {
    std::string reason;
    if (service::becomeAccount(*tableAccount(kOwner), reason)) return 10;
    return reason == "setgroups: Operation not permitted" ? 0 : 11;
  });
  EXPECT_EQ(result, 0);
}

TEST(AccountLookup, FindsRootInTheFilesAndNoOneForAnUnknownUid) {
  std::optional<service::Account> root = service::filesAccount(0);
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(root->name, "root");
  EXPECT_EQ(root->gid, 0u);
  EXPECT_NE(std::find(root->groups.begin(), root->groups.end(), 0u), root->groups.end());
  EXPECT_FALSE(service::filesAccount(kStranger).has_value());
}

}  // namespace
