// The board lock and the root rule against other local users, with the
// built programs: a user who can only read the board, a group member who
// may only read the statistics file, another member who may write it, and
// a root run on a board that others could change. Each other user is a
// numeric id set with setpriv or setuid in a forked child, so no account
// has to exist; without root, or without setpriv, the test is skipped.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "logtally/run.h"
#include "platform/board_lock.h"
#include "platform/temporary_names.h"
#include "tests/support/fault_injection.h"
#include "tests/support/shared_programs.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::dosLines;
using testing_support::kOldBulletin;
using testing_support::ScratchDirectory;

constexpr uid_t kMember = 61011;
constexpr uid_t kOtherMember = 61012;
constexpr gid_t kGroup = 61010;
constexpr uid_t kNobody = 65534;

const std::string kLockName = platform::lockFileName<char>("STATS.DAT");

std::string stats(int dropped) {
  std::string file;
  for (int slot = 1; slot <= 70; ++slot)
    file += testing_support::statsLine(slot == 11 ? dropped : 0, 0);
  return file;
}

void makeBoard(const ScratchDirectory& dir, const std::string& where = "") {
  std::string prefix = where.empty() ? "" : where + "/";
  dir.write(prefix + "STATCFG.ZOV",
            dosLines({"Harbor", "spare", "0", "STATS.DAT", "BULLETIN.BBS", "D", "ACTIVITY.LOG"}));
  dir.write(prefix + "STATS.DAT", stats(3));
  dir.write(prefix + "BULLETIN.BBS", kOldBulletin);
  dir.write(prefix + "ACTIVITY.LOG", dosLines({"14 [1] - DROP"}));
}

void giveAll(const std::string& path, uid_t uid, gid_t gid, mode_t fileMode) {
  ASSERT_EQ(::chown(path.c_str(), uid, gid), 0) << path;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    ASSERT_EQ(::chown(entry.path().c_str(), uid, gid), 0);
    ASSERT_EQ(::chmod(entry.path().c_str(), fileMode), 0);
  }
}

std::string asUser(uid_t uid, gid_t group) {
  return "setpriv --reuid=" + std::to_string(uid) + " --regid=" + std::to_string(uid) +
         " --groups=" + std::to_string(group) + " ";
}

// Whether setfacl is there and the scratch directories' file system keeps ACLs.
std::string aclsMissing() {
  if (std::system("command -v setfacl >/dev/null 2>&1") != 0)
    return "setfacl (Debian's acl) is not installed";
  ScratchDirectory probe;
  probe.write("probe", "");
  std::string line =
      "setfacl -m u:" + std::to_string(kMember) + ":rw " + probe.pathOf("probe") + " 2>/dev/null";
  if (std::system(line.c_str()) != 0) return "the scratch file system keeps no ACLs";
  return "";
}

void shell(const std::string& line) { EXPECT_EQ(std::system(line.c_str()), 0) << line; }

// The programs copied where every user can reach them.
class OtherUsers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "running as other users needs root";
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "setpriv (util-linux) is not installed";
    if (!programs_.ready()) GTEST_SKIP() << "the programs could not be copied under /tmp";
  }
  std::string logtally() const { return programs_.logtally(); }

  testing_support::SharedPrograms programs_;
};

// A child as uid that takes what locks it can on the board in dir, as a
// hostile user would, and keeps them until it is stopped by its PID.
class Holder {
 public:
  // With holdMs the child lets go by ending after that many milliseconds.
  Holder(const std::string& dir, uid_t uid, gid_t gid, bool writeLock, int holdMs = 0) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      gid_t groups[] = {gid};
      if (::setgroups(1, groups) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(2);
      int directory = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
      if (directory >= 0) ::flock(directory, LOCK_EX | LOCK_NB);
      std::string lock = dir + "/" + kLockName;
      int fd = ::open(lock.c_str(), writeLock ? O_RDWR : O_RDONLY);
      char got = '-';
      if (fd >= 0) {
        struct flock byte {};
        byte.l_type = writeLock ? F_WRLCK : F_RDLCK;
        byte.l_whence = SEEK_SET;
        byte.l_len = 1;
        if (::fcntl(fd, F_OFD_SETLK, &byte) == 0) got = 'L';
        ::flock(fd, LOCK_EX | LOCK_NB);
      }
      (void)!::write(ready[1], &got, 1);
      if (holdMs > 0) {
        ::usleep(static_cast<useconds_t>(holdMs) * 1000);
      } else {
        ::pause();
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    (void)!::read(ready[0], &got_, 1);
    ::close(ready[0]);
  }
  ~Holder() { stop(); }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  bool lockTaken() const { return got_ == 'L'; }

 private:
  pid_t pid_ = -1;
  char got_ = '?';
};

double secondsOf(const std::function<void()>& body) {
  auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Nobody may read the board but not write it: neither a lock on the
// directory nor any lock on the lock file, which nobody cannot even open,
// holds up the board's run.
TEST_F(OtherUsers, AReaderHoldsUpNoRun) {
  ScratchDirectory dir;
  makeBoard(dir);
  ::chmod(dir.path().c_str(), 0755);
  testing_support::ProgramRun first = testing_support::runIn(dir, "timeout 30 " + logtally());
  ASSERT_EQ(first.status, 0) << first.output;
  struct stat lock;
  ASSERT_EQ(::stat(dir.pathOf(kLockName).c_str(), &lock), 0);
  EXPECT_EQ(lock.st_mode & 07777, 0600u);  // STATS.DAT is 0644: only its owner writes

  Holder reader(dir.path(), kNobody, kNobody, false);
  EXPECT_FALSE(reader.lockTaken());
  testing_support::ProgramRun run;
  double seconds =
      secondsOf([&] { run = testing_support::runIn(dir, "timeout 30 " + logtally()); });
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_LT(seconds, 5.0);
  EXPECT_EQ(dir.read("STATS.DAT").substr(0, 19 * 10), stats(5).substr(0, 19 * 10));
}

// A board shared by a group: a member who may only read the statistics file
// cannot open the lock file and does not belong to the board; one who may
// write it waits for another member's run.
TEST_F(OtherUsers, OnlyTheBoardsWritersTakeItsLock) {
  ScratchDirectory dir;
  makeBoard(dir);
  giveAll(dir.path(), kMember, kGroup, 0644);
  ASSERT_EQ(::chmod(dir.path().c_str(), 02775), 0);
  testing_support::ProgramRun first =
      testing_support::runIn(dir, asUser(kMember, kGroup) + "timeout 30 " + logtally());
  ASSERT_EQ(first.status, 0) << first.output;
  struct stat lock;
  ASSERT_EQ(::stat(dir.pathOf(kLockName).c_str(), &lock), 0);
  EXPECT_EQ(lock.st_uid, kMember);
  EXPECT_EQ(lock.st_gid, kGroup);
  EXPECT_EQ(lock.st_mode & 07777, 0600u);

  std::string before = dir.read("STATS.DAT");
  Holder reader(dir.path(), kOtherMember, kGroup, false);
  EXPECT_FALSE(reader.lockTaken());
  testing_support::ProgramRun refused =
      testing_support::runIn(dir, asUser(kOtherMember, kGroup) + "timeout 30 " + logtally());
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find(testing_support::reportStart("Permission denied", 1100)),
            std::string::npos)
      << refused.output;
  EXPECT_EQ(dir.read("STATS.DAT"), before);
  reader.stop();

  // The group may write: the lock file made afresh gives it read and write.
  std::filesystem::remove(dir.pathOf(kLockName));
  for (const char* name : {"STATS.DAT", "BULLETIN.BBS"}) ::chmod(dir.pathOf(name).c_str(), 0664);
  ASSERT_EQ(testing_support::runIn(dir, asUser(kMember, kGroup) + logtally()).status, 0);
  ASSERT_EQ(::stat(dir.pathOf(kLockName).c_str(), &lock), 0);
  EXPECT_EQ(lock.st_mode & 07777, 0660u);
  Holder writer(dir.path(), kOtherMember, kGroup, true, 1500);
  ASSERT_TRUE(writer.lockTaken());
  std::string held = dir.read("STATS.DAT");
  testing_support::ProgramRun waited;
  double seconds = secondsOf([&] {
    waited = testing_support::runIn(dir, asUser(kMember, kGroup) + "timeout 30 " + logtally());
  });
  EXPECT_EQ(waited.status, 0) << waited.output;
  EXPECT_GE(seconds, 1.0);
  EXPECT_NE(waited.output.find(platform::kBoardWaitText), std::string::npos);
  EXPECT_NE(dir.read("STATS.DAT"), held);
}

// Root on a lock file that another user made (here a hard link to that
// user's own file) opens it and changes nothing about it.
TEST_F(OtherUsers, RootLeavesALockFileItFoundAsItWas) {
  ScratchDirectory dir;
  makeBoard(dir, "board");
  dir.write("theirs", "");
  ASSERT_EQ(::chown(dir.pathOf("theirs").c_str(), kMember, kGroup), 0);
  ASSERT_EQ(::chmod(dir.pathOf("theirs").c_str(), 0640), 0);
  std::filesystem::create_hard_link(dir.pathOf("theirs"), dir.pathOf("board/" + kLockName));
  testing_support::ProgramRun run = testing_support::runIn(dir, "cd board && " + logtally());
  EXPECT_EQ(run.status, 0) << run.output;
  struct stat info;
  ASSERT_EQ(::stat(dir.pathOf("theirs").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kMember);
  EXPECT_EQ(info.st_gid, kGroup);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(info.st_size, 0);
}

// In a directory that can be entered but not read the lock is still taken.
TEST_F(OtherUsers, ABoardInADirectoryThatCannotBeReadIsLocked) {
  ScratchDirectory dir;
  makeBoard(dir);
  giveAll(dir.path(), kMember, kMember, 0644);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0300), 0);
  ASSERT_EQ(testing_support::runIn(dir, asUser(kMember, kMember) + logtally()).status, 0);
  // Another run that lets go after a while: this one waits for it, then counts.
  Holder other(dir.path(), kMember, kMember, true, 1500);
  ASSERT_TRUE(other.lockTaken());
  std::string held = dir.read("STATS.DAT");
  testing_support::ProgramRun waited;
  double seconds = secondsOf([&] {
    waited = testing_support::runIn(dir, asUser(kMember, kMember) + "timeout 30 " + logtally());
  });
  EXPECT_EQ(waited.status, 0) << waited.output;
  EXPECT_GE(seconds, 1.0);
  EXPECT_NE(waited.output.find(platform::kBoardWaitText), std::string::npos) << waited.output;
  EXPECT_EQ(dir.read("STATS.DAT").substr(0, 19 * 11), stats(5).substr(0, 19 * 11));
  EXPECT_NE(dir.read("STATS.DAT"), held);
}

// A lock file that another account made in a sticky directory, and holds:
// a root run refuses it at once rather than waiting for it.
TEST_F(OtherUsers, AStrangersLockFileDoesNotHoldUpARootRun) {
  ScratchDirectory dir;
  makeBoard(dir);
  ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
  dir.write(kLockName, "");
  ASSERT_EQ(::chown(dir.pathOf(kLockName).c_str(), kMember, kMember), 0);
  ASSERT_EQ(::chmod(dir.pathOf(kLockName).c_str(), 0600), 0);
  Holder stranger(dir.path(), kMember, kMember, true);
  ASSERT_TRUE(stranger.lockTaken());
  std::string before = dir.read("STATS.DAT");
  testing_support::ProcessOutcome run;
  double seconds =
      secondsOf([&] { run = testing_support::runApart(dir.path(), "timeout 30 " + logtally()); });
  EXPECT_LT(seconds, 5.0);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find(testing_support::reportStart("Permission denied", 1100)),
            std::string::npos)
      << run.out;
  EXPECT_NE(
      run.err.find(dir.pathOf(kLockName) + " can be changed by user " + std::to_string(kMember)),
      std::string::npos)
      << run.err;
  EXPECT_EQ(dir.read("STATS.DAT"), before);
}

// The board's owner and another writer that an ACL names. The other
// writer's run cannot make the lock file, which must be the owner's, and
// leaves none behind; the owner's run then makes it, and its ACL lets that
// writer take the lock, and nobody else.
TEST_F(OtherUsers, AnACLWriterTakesTheLockTheOwnerMade) {
  std::string missing = aclsMissing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  ScratchDirectory dir;
  makeBoard(dir);
  giveAll(dir.path(), kMember, kMember, 0644);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  std::string other = std::to_string(kOtherMember);
  shell("setfacl -m u:" + other + ":rwx " + dir.path());
  for (const char* name : {"STATS.DAT", "BULLETIN.BBS"})
    shell("setfacl -m u:" + other + ":rw " + dir.pathOf(name));
  std::string listing = dir.listing();
  testing_support::ProgramRun early =
      testing_support::runIn(dir, asUser(kOtherMember, kOtherMember) + logtally());
  EXPECT_EQ(early.status, 1) << early.output;
  EXPECT_NE(early.output.find("The board's lock file ./" + kLockName), std::string::npos)
      << early.output;
  EXPECT_EQ(dir.listing(), listing);

  testing_support::ProgramRun owners =
      testing_support::runIn(dir, asUser(kMember, kMember) + "timeout 30 " + logtally());
  EXPECT_EQ(owners.status, 0) << owners.output;
  struct stat lock;
  ASSERT_EQ(::stat(dir.pathOf(kLockName).c_str(), &lock), 0);
  EXPECT_EQ(lock.st_uid, kMember);
  Holder writer(dir.path(), kOtherMember, kOtherMember, true);
  EXPECT_TRUE(writer.lockTaken());
  writer.stop();
  Holder reader(dir.path(), kNobody, kNobody, true);
  EXPECT_FALSE(reader.lockTaken());
}

// A run on a read-only statistics file makes a lock file that nobody may
// write; once the file may be written again, the owner's run mends the lock
// file and saves.
TEST_F(OtherUsers, TheLockFileFollowsTheStatisticsFilesMode) {
  ScratchDirectory dir;
  makeBoard(dir);
  giveAll(dir.path(), kMember, kMember, 0644);
  ASSERT_EQ(::chmod(dir.pathOf("STATS.DAT").c_str(), 0444), 0);
  std::string before = dir.read("STATS.DAT");
  testing_support::ProgramRun readOnly =
      testing_support::runIn(dir, asUser(kMember, kMember) + logtally());
  EXPECT_EQ(readOnly.status, 1) << readOnly.output;
  EXPECT_EQ(dir.read("STATS.DAT"), before);
  struct stat lock;
  ASSERT_EQ(::stat(dir.pathOf(kLockName).c_str(), &lock), 0);
  EXPECT_EQ(lock.st_mode & 07777, 0u);

  ASSERT_EQ(::chmod(dir.pathOf("STATS.DAT").c_str(), 0644), 0);
  testing_support::ProgramRun writable =
      testing_support::runIn(dir, asUser(kMember, kMember) + "timeout 30 " + logtally());
  EXPECT_EQ(writable.status, 0) << writable.output;
  EXPECT_EQ(dir.read("STATS.DAT").substr(0, 19 * 11), stats(4).substr(0, 19 * 11));
  ASSERT_EQ(::stat(dir.pathOf(kLockName).c_str(), &lock), 0);
  EXPECT_EQ(lock.st_mode & 07777, 0600u);
}

// ---------------------------------------------------------------------------
// The root rule.

struct RootCase {
  const char* name;
  std::function<void(const ScratchDirectory& dir)> arrange;  // the board is in dir/srv/board
  int refusedAt;  // the label of the refusal, 0 for none: the configuration's path is
                  // checked as it is read (1010), the targets' at the lock step (1100)
};

TEST_F(OtherUsers, ARootRunIsNeverLedByAnotherUser) {
  const RootCase cases[] = {
      {"a root board", [](const ScratchDirectory&) {}, 0},
      {"a bulletin linked by a member to a root file",
       [](const ScratchDirectory& dir) {
         EXPECT_EQ(::chown(dir.pathOf("srv/board").c_str(), 0, kGroup), 0);
         ::chmod(dir.pathOf("srv/board").c_str(), 02775);
         std::filesystem::remove(dir.pathOf("srv/board/BULLETIN.BBS"));
         std::string plant = asUser(kMember, kGroup) + "ln -s " + dir.pathOf("victim") + " " +
                             dir.pathOf("srv/board/BULLETIN.BBS");
         EXPECT_EQ(std::system(plant.c_str()), 0);
       },
       1010},
      {"a group-writable directory above the board",
       [](const ScratchDirectory& dir) {
         EXPECT_EQ(::chown(dir.pathOf("srv").c_str(), 0, kGroup), 0);
         ::chmod(dir.pathOf("srv").c_str(), 0775);
       },
       1010},
      {"a configuration a member can edit",
       [](const ScratchDirectory& dir) {
         EXPECT_EQ(::chown(dir.pathOf("srv/board/STATCFG.ZOV").c_str(), 0, kGroup), 0);
         ::chmod(dir.pathOf("srv/board/STATCFG.ZOV").c_str(), 0664);
       },
       1010},
      {"a statistics file linked through a member's link",
       [](const ScratchDirectory& dir) {
         dir.write("srv/real/STATS.DAT", stats(3));
         std::filesystem::remove(dir.pathOf("srv/board/STATS.DAT"));
         std::filesystem::create_symlink("../real/STATS.DAT", dir.pathOf("srv/board/STATS.DAT"));
         EXPECT_EQ(::lchown(dir.pathOf("srv/board/STATS.DAT").c_str(), kMember, kGroup), 0);
       },
       1100},
      {"a history linked through a member's link",
       [](const ScratchDirectory& dir) {
         std::filesystem::create_symlink("../../victim", dir.pathOf("srv/board/STATS.CSV"));
         EXPECT_EQ(::lchown(dir.pathOf("srv/board/STATS.CSV").c_str(), kMember, kGroup), 0);
       },
       1100},
      {"a world-writable sticky directory above a root board",
       [](const ScratchDirectory& dir) { ::chmod(dir.pathOf("srv").c_str(), 01777); }, 0},
      {"a group-writable directory of group 0",
       [](const ScratchDirectory& dir) { ::chmod(dir.pathOf("srv").c_str(), 0775); }, 0},
  };
  for (const RootCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    ::chmod(dir.path().c_str(), 0755);
    std::filesystem::create_directories(dir.pathOf("srv/board"));
    ::chmod(dir.pathOf("srv").c_str(), 0755);
    ::chmod(dir.pathOf("srv/board").c_str(), 0755);
    makeBoard(dir, "srv/board");
    dir.write("victim", "root's own\n");
    c.arrange(dir);
    testing_support::ProcessOutcome run =
        testing_support::runApart(dir.pathOf("srv/board"), logtally() + " </dev/null");
    EXPECT_EQ(dir.read("victim"), "root's own\n");
    if (c.refusedAt != 0) {
      EXPECT_EQ(run.status, 1) << run.out << run.err;
      EXPECT_NE(run.out.find(testing_support::reportStart("Permission denied", c.refusedAt)),
                std::string::npos)
          << run.out;
      EXPECT_NE(run.err.find("Refusing to run as root: "), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("run this program as the board's account"), std::string::npos);
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    } else {
      EXPECT_EQ(run.status, 0) << run.out << run.err;
      EXPECT_EQ(run.err, "");
    }
  }
}

// An ACL grant is as real as a mode bit: each kind of entry, set on each
// place that decides where root writes, with what the member it names then
// does to lead root's run to root's own files. The board's directories are
// all root's, group 0: the mode bits alone pass every one of them.
TEST_F(OtherUsers, ARootRunCountsACLs) {
  std::string missing = aclsMissing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  const std::string member = std::to_string(kMember);
  const std::string group = std::to_string(kGroup);
  struct Entry {
    const char* name;
    std::string setfacl;  // the options, before the path
    std::string named;    // as the refusal names the account
  };
  const Entry entries[] = {
      {"a user entry", "-m u:" + member + ":rwx", "user " + member},
      {"a group entry", "-m g:" + group + ":rwx", "group " + group},
      {"a masked entry", "-n -m u:" + member + ":rwx,m::rx", ""},
      {"a default ACL", "-d -m u:" + member + ":rwx", "user " + member},
  };
  struct Place {
    const char* name;
    const char* path;         // under dir; the configuration's directory for a default ACL
    const char* defaultPath;  // a default ACL goes on directories only
    std::string attack;       // run as the member in dir; it may fail
    int refusedAt;            // for a grant of write there
    bool defaultCounts;       // whether root makes entries there
  };
  const Place places[] = {
      {"a directory on the walk", "srv", "srv", "mv srv/PUB srv/PUB.old && ln -s ../VICTIM srv/PUB",
       1010, false},
      {"the configuration", "srv/board/STATCFG.ZOV", "srv/board",
       "cat attack.cfg >srv/board/STATCFG.ZOV", 1010, false},
      {"the statistics file's directory", "srv/DATA", "srv/DATA",
       "rm srv/DATA/STATS.DAT && ln -s ../../VICTIM/STATS.DAT srv/DATA/STATS.DAT", 1100, true},
      {"the bulletin's directory", "srv/PUB", "srv/PUB",
       "rm srv/PUB/BULLETIN.BBS && ln -s ../../VICTIM/BULLETIN.BBS srv/PUB/BULLETIN.BBS", 1100,
       true},
  };
  for (const Entry& entry : entries) {
    for (const Place& place : places) {
      SCOPED_TRACE(std::string(entry.name) + " on " + place.name);
      ScratchDirectory dir;
      ::chmod(dir.path().c_str(), 0755);
      for (const char* d : {"srv", "srv/board", "srv/DATA", "srv/PUB", "VICTIM"})
        std::filesystem::create_directories(dir.pathOf(d));
      dir.write("srv/board/STATCFG.ZOV", dosLines({"Harbor", "spare", "0", "..\\DATA\\STATS.DAT",
                                                   "..\\PUB\\BULLETIN.BBS", "D", "ACTIVITY.LOG"}));
      dir.write("srv/board/ACTIVITY.LOG", dosLines({"14 [1] - DROP"}));
      dir.write("srv/DATA/STATS.DAT", stats(3));
      dir.write("srv/PUB/BULLETIN.BBS", kOldBulletin);
      dir.write("attack.cfg", dosLines({"Harbor", "spare", "0", "..\\DATA\\STATS.DAT",
                                        "..\\..\\VICTIM\\BULLETIN.BBS", "D", "ACTIVITY.LOG"}));
      dir.write("VICTIM/STATS.DAT", stats(7));
      dir.write("VICTIM/BULLETIN.BBS", "root's own\n");
      for (const char* d : {"srv", "srv/board", "srv/DATA", "srv/PUB", "VICTIM"})
        ::chmod(dir.pathOf(d).c_str(), 0755);
      for (const char* f : {"VICTIM/STATS.DAT", "VICTIM/BULLETIN.BBS"})
        ::chmod(dir.pathOf(f).c_str(), 0600);
      bool isDefault = entry.setfacl.starts_with("-d");
      shell("setfacl " + entry.setfacl + " " +
            dir.pathOf(isDefault ? place.defaultPath : place.path));
      // Where the entry grants nothing, the attack fails, as it should.
      std::string attack = "cd " + dir.path() + " && " + asUser(kMember, kGroup) + "sh -c '" +
                           place.attack + "' 2>/dev/null";
      (void)!std::system(attack.c_str());

      testing_support::ProcessOutcome run =
          testing_support::runApart(dir.pathOf("srv/board"), logtally());
      int refusedAt = entry.named.empty()                 ? 0
                      : isDefault && !place.defaultCounts ? 0
                      : isDefault                         ? 1100
                                                          : place.refusedAt;
      EXPECT_EQ(dir.read("VICTIM/BULLETIN.BBS"), "root's own\n");
      EXPECT_EQ(dir.read("VICTIM/STATS.DAT"), stats(7));
      if (refusedAt != 0) {
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.out.find(testing_support::reportStart("Permission denied", refusedAt)),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.err.find("Refusing to run as root: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(entry.named), std::string::npos) << run.err;
      } else {
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(dir.read("srv/PUB/BULLETIN.BBS"), kOldBulletin);
      }
    }
  }
}

// STATCFG.ZOV renamed into place by someone else: before the walk reaches
// it, the walk checks that file and refuses it; after the check, the run
// reads the file it checked, whatever the name then stands for.
TEST(RootWalk, TheConfigurationReadIsTheOneChecked) {
  if (::geteuid() != 0) GTEST_SKIP() << "the root rule applies to root only";
  struct Case {
    const char* name;
    bool beforeTheCheck;
  };
  const Case cases[] = {{"renamed in as the walk opens it", true},
                        {"renamed in after the check", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    makeBoard(dir);
    dir.write("VICTIM.BBS", "root's own\n");
    ::chmod(dir.pathOf("VICTIM.BBS").c_str(), 0600);
    dir.write("theirs.cfg",
              dosLines({"Harbor", "spare", "0", "STATS.DAT", "VICTIM.BBS", "D", "ACTIVITY.LOG"}));
    ASSERT_EQ(::chown(dir.pathOf("theirs.cfg").c_str(), kMember, kGroup), 0);
    bool swapped = false;
    auto swap = [&] {
      if (swapped) return;
      swapped = true;
      std::filesystem::rename(dir.pathOf("theirs.cfg"), dir.pathOf("STATCFG.ZOV"));
    };
    // After the check is the first open once the walk has opened the file.
    bool walked = false;
    testing_support::FaultInjectingCalls calls;
    calls.onOpenat = [&](const char* name) {
      if (std::string(name) != "STATCFG.ZOV") return;
      if (c.beforeTheCheck) swap();
      walked = true;
    };
    calls.onOpen = [&](const char*) {
      if (walked && !c.beforeTheCheck) swap();
    };
    testing_support::TestHost test({2026, 3, 5}, calls);
    int status = logtally::runLogtally(test.host);
    EXPECT_TRUE(swapped);
    EXPECT_EQ(dir.read("VICTIM.BBS"), "root's own\n");
    if (c.beforeTheCheck) {
      EXPECT_EQ(status, 1);
      EXPECT_NE(
          test.screen.reportBytes().find(testing_support::reportStart("Permission denied", 1010)),
          std::string::npos)
          << test.screen.reportBytes();
      EXPECT_EQ(dir.read("BULLETIN.BBS"), kOldBulletin);
    } else {
      EXPECT_EQ(status, 0) << test.screen.reportBytes();
      EXPECT_NE(dir.read("BULLETIN.BBS"), kOldBulletin);
    }
  }
}

// A directory swapped for a link to elsewhere after the walk has checked
// it: the bulletin is still written in the directory that was checked.
TEST(RootWalk, ADirectorySwappedForALinkIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "the root rule applies to root only";
  ScratchDirectory dir;
  makeBoard(dir);
  dir.write("STATCFG.ZOV", dosLines({"Harbor", "spare", "0", "STATS.DAT", "PUB\\BULLETIN.BBS", "D",
                                     "ACTIVITY.LOG"}));
  dir.write("PUB/BULLETIN.BBS", kOldBulletin);
  dir.write("elsewhere/BULLETIN.BBS", "root's own\n");
  testing_support::FaultInjectingCalls calls;
  int bulletinSteps = 0;
  calls.onOpenat = [&](const char* name) {
    // The save's walk has checked PUB and now opens the bulletin in it.
    if (std::string(name) == "BULLETIN.BBS" && ++bulletinSteps == 2) {
      std::filesystem::rename(dir.pathOf("PUB"), dir.pathOf("PUB.checked"));
      std::filesystem::create_directory_symlink(dir.pathOf("elsewhere"), dir.pathOf("PUB"));
    }
  };
  testing_support::TestHost test({2026, 3, 5}, calls);
  int status = logtally::runLogtally(test.host);
  EXPECT_EQ(status, 0) << test.screen.reportBytes();
  EXPECT_EQ(bulletinSteps, 2);
  EXPECT_EQ(dir.read("elsewhere/BULLETIN.BBS"), "root's own\n");
  EXPECT_NE(dir.read("PUB.checked/BULLETIN.BBS"), kOldBulletin);
}

}  // namespace
