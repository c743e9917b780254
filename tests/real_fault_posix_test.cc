// Real faults, met by the built programs as the BBS host runs them (no
// arguments, standard output to a file): a full file system, a missing
// directory, a directory where a file should be, unusable names, a device,
// an empty path, read-only files. Each run must end with the one fatal error
// report for its cause and step, exit status 1, and leave the statistics
// file and the bulletin as they were, with no temporary beside them.
//
// A file-size limit (RLIMIT_FSIZE) is set in a forked child before the
// program is started; a write past it must fail as a full disk does.
//
// The full file system is a small tmpfs that the test mounts, which needs
// root; read-only files are met as an ordinary user ("nobody" through
// setpriv when the tests run as root), who runs copies of the programs that
// any user can reach. Where the machine cannot provide the fault the test is
// skipped with the reason.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/system_date.h"
#include "tests/support/shared_programs.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::statsLine;

using testing_support::dosLines;
using testing_support::kOldBulletin;
using testing_support::ScratchDirectory;
using testing_support::withLockFile;

// Runs the program in dir with standard input from /dev/null and standard
// output in a file outside dir; as the user nobody when asked (and root).
testing_support::ProgramRun runProgram(const ScratchDirectory& dir, const std::string& binary,
                                       bool asNobody = false) {
  std::string prefix =
      asNobody && ::geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
  return testing_support::runIn(dir, prefix + binary);
}

// Slot 11 (dropped) holds 3 for the month and 10 for the year.
std::string oldStats() {
  std::string file;
  for (int slot = 1; slot <= 70; ++slot) file += slot == 11 ? statsLine(3, 10) : statsLine(0, 0);
  return file;
}

// The statistics file after saving runs over the log of one "DROP" line at
// 14:00 (slots 11 and 49): on the 1st each run moves its month into the year
// (and in January the year starts afresh), on other days the month is kept
// ("D") and each run adds to it.
std::string statsAfterDrops(const platform::CalendarDate& today, int runs = 1) {
  std::string file;
  for (int slot = 1; slot <= 70; ++slot) {
    long found = slot == 11 || slot == 49 ? runs : 0;
    long month = (slot == 11 ? 3 : 0) + found;
    long yearToDate = slot == 11 ? 10 : 0;
    if (today.day == 1) {
      yearToDate = today.month == 1 ? 0 : yearToDate + month;
      month = 0;
    }
    file += statsLine(month, yearToDate);
  }
  return file;
}

struct BoardPaths {
  std::string stats = "STATS.DAT";
  std::string bulletin = "BULLETIN.BBS";
  std::string log = "ACTIVITY.LOG";
};

// A board with every file in place; a path of paths is written into the
// configuration as given (quote it there when it holds a comma).
void makeBoard(const ScratchDirectory& dir, const BoardPaths& paths = {}) {
  dir.write("STATCFG.ZOV",
            dosLines({"Harbor", "spare", "0", paths.stats, paths.bulletin, "D", paths.log}));
  dir.write("STATS.DAT", oldStats());
  dir.write("BULLETIN.BBS", kOldBulletin);
  dir.write("ACTIVITY.LOG", dosLines({"14 [1] - DROP"}));
}

// The report for message at label, and nothing else after the status lines.
::testing::AssertionResult reportsOnce(const testing_support::ProgramRun& outcome,
                                       const std::string& message, int label) {
  std::string report = testing_support::reportStart(message, label);
  std::size_t at = outcome.output.find(report);
  if (outcome.status != 1)
    return ::testing::AssertionFailure() << "status " << outcome.status << ":\n" << outcome.output;
  if (at == std::string::npos)
    return ::testing::AssertionFailure() << "no \"" << message << "\" at " << label << " in:\n"
                                         << outcome.output;
  if (outcome.output.size() != at + report.size() + 11)
    return ::testing::AssertionFailure() << "more after the report:\n" << outcome.output;
  return ::testing::AssertionSuccess();
}

// The save step's label, from the day the run was made (4190 on the 1st).
int saveLabel(const platform::CalendarDate& before, const platform::CalendarDate& after,
              const testing_support::ProgramRun& outcome) {
  int label = before.day == 1 ? 4190 : 4191;
  if (after.day != before.day &&
      outcome.output.find(" in line " + std::to_string(label)) == std::string::npos)
    label = after.day == 1 ? 4190 : 4191;  // the run straddled midnight
  return label;
}

// ---------------------------------------------------------------------------
// A full file system.

// A tmpfs of a few pages mounted on dir/name for the life of the object.
class SmallFileSystem {
 public:
  SmallFileSystem(const ScratchDirectory& dir, const std::string& name) : path_(dir.pathOf(name)) {
    ::mkdir(path_.c_str(), 0755);
    if (::geteuid() != 0) {
      reason_ = "mounting a small tmpfs needs root";
    } else if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                       "size=64k,mode=0755") != 0) {
      reason_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    } else {
      mounted_ = true;
    }
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }

  // Fills what is left with one file; true when the file system is then full.
  bool fill() {
    int fd = ::open((path_ + "/FILLER").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    std::vector<char> block(4096, 'x');
    int error = 0;
    for (int i = 0; i < 1000 && error == 0; ++i) {
      if (::write(fd, block.data(), block.size()) < 0) error = errno;
    }
    ::close(fd);
    return error == ENOSPC;
  }
  void makeRoom() { ::unlink((path_ + "/FILLER").c_str()); }

  // Names in it, sorted, one a line.
  std::string listing() const { return testing_support::listingOf(path_); }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string reason_;
};

TEST(FullDisk, SaveKeepsTheOldStatisticsAndTheNextRunGoesThrough) {
  ScratchDirectory dir;
  SmallFileSystem full(dir, "full");
  if (!full.mounted()) GTEST_SKIP() << full.reason();
  makeBoard(dir, {.stats = "FULL\\STATS.DAT"});
  dir.write("full/STATS.DAT", oldStats());
  ASSERT_TRUE(full.fill());

  platform::CalendarDate before = platform::localDate();
  testing_support::ProgramRun failed = runProgram(dir, LOGTALLY_BINARY);
  platform::CalendarDate after = platform::localDate();
  EXPECT_TRUE(reportsOnce(failed, "Disk full", saveLabel(before, after, failed)));
  EXPECT_EQ(dir.read("full/STATS.DAT"), oldStats());
  // An empty lock file takes no block, so the full disk still has room for it.
  EXPECT_EQ(full.listing(), withLockFile("FILLER\nSTATS.DAT\n")) << "a temporary was left behind";
  EXPECT_NE(dir.read("BULLETIN.BBS"), kOldBulletin) << "the bulletin is written before the save";

  full.makeRoom();
  platform::CalendarDate today = platform::localDate();
  testing_support::ProgramRun next = runProgram(dir, LOGTALLY_BINARY);
  EXPECT_EQ(next.status, 0) << next.output;
  EXPECT_EQ(dir.read("full/STATS.DAT"), statsAfterDrops(today));
  EXPECT_EQ(full.listing(), withLockFile("STATS.DAT\n"));
}

TEST(FullDisk, BulletinKeepsTheOldOneAndTheStatisticsAreNotSaved) {
  ScratchDirectory dir;
  SmallFileSystem full(dir, "full");
  if (!full.mounted()) GTEST_SKIP() << full.reason();
  makeBoard(dir, {.bulletin = "FULL\\BULLETIN.BBS"});
  dir.write("full/BULLETIN.BBS", kOldBulletin);
  ASSERT_TRUE(full.fill());

  testing_support::ProgramRun outcome = runProgram(dir, LOGTALLY_BINARY);
  // The first block of page one cannot be written.
  EXPECT_TRUE(reportsOnce(outcome, "Disk full", 1890));
  EXPECT_EQ(dir.read("full/BULLETIN.BBS"), kOldBulletin);
  EXPECT_EQ(full.listing(), "BULLETIN.BBS\nFILLER\n") << "a temporary was left behind";
  EXPECT_EQ(dir.read("STATS.DAT"), oldStats());
}

TEST(FullDisk, TallyclearKeepsTheOldStatistics) {
  ScratchDirectory dir;
  SmallFileSystem full(dir, "full");
  if (!full.mounted()) GTEST_SKIP() << full.reason();
  makeBoard(dir, {.stats = "FULL\\STATS.DAT"});
  dir.write("full/STATS.DAT", oldStats());
  ASSERT_TRUE(full.fill());

  testing_support::ProgramRun outcome = runProgram(dir, TALLYCLEAR_BINARY);
  // The first of the file's three blocks fills while the lines are written.
  EXPECT_TRUE(reportsOnce(outcome, "Disk full", 1100));
  EXPECT_EQ(dir.read("full/STATS.DAT"), oldStats());
  EXPECT_EQ(full.listing(), withLockFile("FILLER\nSTATS.DAT\n")) << "a temporary was left behind";
}

// ---------------------------------------------------------------------------
// A root run without /proc, through which it reads the configuration it
// checked and writes in the directories it checked: it must end before it
// reads anything, not go on unchecked or unlocked.

TEST(NoProc, ARootRunEndsBeforeItWrites) {
#ifdef LOGTALLY_SANITIZED
  GTEST_SKIP() << "AddressSanitizer's runtime itself needs /proc";
#endif
  if (::geteuid() != 0) GTEST_SKIP() << "a mount namespace of its own needs root";
  if (std::system("unshare --mount --propagation private true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "unshare (util-linux) cannot make a mount namespace here";
  ScratchDirectory dir;
  makeBoard(dir);
  std::string listing = dir.listing();
  testing_support::ProgramRun outcome = testing_support::runIn(
      dir, std::string("unshare --mount --propagation private sh -c 'umount -l /proc && exec ") +
               LOGTALLY_BINARY + "'");
  EXPECT_TRUE(reportsOnce(outcome, "Path/File access error", 1010));
  EXPECT_EQ(dir.read("STATS.DAT"), oldStats());
  EXPECT_EQ(dir.read("BULLETIN.BBS"), kOldBulletin);
  EXPECT_EQ(dir.listing(), listing);
}

// ---------------------------------------------------------------------------
// Paths that name no usable file.

enum class Target { Stats, Bulletin, Log };

struct PathCase {
  std::string name;
  Target target;
  std::string path;  // as written in the configuration
  std::string message;
};

// Labels: loading the statistics 1100, opening the log 1200, writing the
// bulletin 1890; tallyclear writes the statistics at 1100.
int logtallyLabel(Target target) {
  return target == Target::Stats ? 1100 : target == Target::Log ? 1200 : 1890;
}

std::vector<PathCase> pathCases() {
  std::vector<PathCase> cases;
  for (Target target : {Target::Stats, Target::Bulletin, Target::Log}) {
    const char* what = target == Target::Stats      ? "Stats"
                       : target == Target::Bulletin ? "Bulletin"
                                                    : "Log";
    auto add = [&](const std::string& kind, std::string path, const char* message) {
      cases.push_back({what + kind, target, std::move(path), message});
    };
    add("MissingDirectory", "NOWHERE\\FILE.DAT", "Path not found");
    add("FileAsDirectory", "ACTIVITY.LOG\\FILE.DAT", "Path not found");
    add("IsADirectory", "SUBDIR", "Path/File access error");
    add("Printer", "LPT1:", "Device unavailable");
    add("ConsoleInSmallLetters", "cons:", "Device unavailable");
    add("SecondSerialPort", "COM2:NAME", "Device unavailable");
    add("Empty", "", "Bad file name or number");
    // Every character that makes a name unusable, inside an otherwise fine name.
    const std::string bad = std::string("\x01\x1F\t*?:\"+,;<=>[]|");
    for (char c : bad) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(c));
      std::string path = std::string("BAD") + c + "NAME.DAT";
      // A comma ends an unquoted field: that name must be quoted.
      if (c == ',') path = "\"" + path + "\"";
      add(std::string("BadCharacter") + hex, path, "Bad file name");
    }
  }
  return cases;
}

class UnusablePath : public ::testing::TestWithParam<PathCase> {};

TEST_P(UnusablePath, EndsTheRunAndChangesNothing) {
  const PathCase& c = GetParam();
  ScratchDirectory dir;
  BoardPaths paths;
  (c.target == Target::Stats      ? paths.stats
   : c.target == Target::Bulletin ? paths.bulletin
                                  : paths.log) = c.path;
  makeBoard(dir, paths);
  std::filesystem::create_directory(dir.pathOf("SUBDIR"));
  std::string listing = dir.listing();

  testing_support::ProgramRun outcome = runProgram(dir, LOGTALLY_BINARY);
  EXPECT_TRUE(reportsOnce(outcome, c.message, logtallyLabel(c.target)));
  EXPECT_EQ(dir.read("STATS.DAT"), oldStats());
  EXPECT_EQ(dir.read("BULLETIN.BBS"), kOldBulletin);
  // A usable statistics path gets its lock file at the lock step, before the
  // others are tried; an unusable one gets none, not even beside a directory.
  EXPECT_EQ(dir.listing(), c.target == Target::Stats ? listing : withLockFile(listing));

  if (c.target == Target::Stats) {
    testing_support::ProgramRun cleared = runProgram(dir, TALLYCLEAR_BINARY);
    EXPECT_TRUE(reportsOnce(cleared, c.message, 1100));
    EXPECT_EQ(dir.read("STATS.DAT"), oldStats());
    EXPECT_EQ(dir.listing(), listing);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, UnusablePath, ::testing::ValuesIn(pathCases()),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Read-only files.

TEST(ReadOnly, StatisticsWithoutAWriteBitAreNotSaved) {
  ScratchDirectory dir;
  makeBoard(dir);
  ::chmod(dir.pathOf("STATS.DAT").c_str(), 0444);

  platform::CalendarDate before = platform::localDate();
  testing_support::ProgramRun outcome = runProgram(dir, LOGTALLY_BINARY);
  platform::CalendarDate after = platform::localDate();
  EXPECT_TRUE(reportsOnce(outcome, "Path/File access error", saveLabel(before, after, outcome)));
  EXPECT_EQ(dir.read("STATS.DAT"), oldStats());
  EXPECT_EQ(dir.listing(), withLockFile("ACTIVITY.LOG\nBULLETIN.BBS\nSTATCFG.ZOV\nSTATS.DAT\n"));

  // The lock file takes the statistics file's access, none: root opens it
  // anyway and is refused the save, any other account is refused the lock.
  testing_support::ProgramRun cleared = runProgram(dir, TALLYCLEAR_BINARY);
  EXPECT_TRUE(reportsOnce(cleared,
                          ::geteuid() == 0 ? "Path/File access error" : "Permission denied", 1100));
  EXPECT_EQ(dir.read("STATS.DAT"), oldStats());
}

// As an ordinary user the system itself refuses: a statistics file or a
// bulletin the user may not write, a statistics file the user may not read.
class AsOrdinaryUser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) return;  // already an ordinary user
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "setpriv (util-linux) is not installed";
    const passwd* nobody = ::getpwnam("nobody");
    const group* nogroup = ::getgrnam("nogroup");
    if (nobody == nullptr || nogroup == nullptr) GTEST_SKIP() << "no user nobody or group nogroup";
    uid_ = nobody->pw_uid;
    gid_ = nogroup->gr_gid;
    ASSERT_TRUE(programs_.ready()) << "the programs could not be copied into /tmp";
    std::string probe =
        "setpriv --reuid=nobody --regid=nogroup --clear-groups test -x " + programs_.logtallyFile();
    if (std::system(probe.c_str()) != 0)
      GTEST_SKIP() << "nobody cannot run " << programs_.logtallyFile()
                   << " (is /tmp mounted noexec?)";
  }
  // Hands the board to the user who runs the programs.
  void handOver(const ScratchDirectory& dir) {
    if (::geteuid() != 0) return;
    giveTo(dir.path());
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) giveTo(entry.path());
  }
  void giveTo(const std::string& path) {
    EXPECT_EQ(::chown(path.c_str(), uid_, gid_), 0) << path << ": " << std::strerror(errno);
  }

  testing_support::SharedPrograms programs_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

TEST_F(AsOrdinaryUser, ReadOnlyStatisticsAreNotSaved) {
  ScratchDirectory dir;
  makeBoard(dir);
  handOver(dir);
  ::chmod(dir.pathOf("STATS.DAT").c_str(), 0444);

  platform::CalendarDate before = platform::localDate();
  testing_support::ProgramRun outcome = runProgram(dir, programs_.logtally(), true);
  platform::CalendarDate after = platform::localDate();
  EXPECT_TRUE(reportsOnce(outcome, "Path/File access error", saveLabel(before, after, outcome)));
  EXPECT_EQ(dir.read("STATS.DAT"), oldStats());
  EXPECT_NE(dir.read("BULLETIN.BBS"), kOldBulletin);
  EXPECT_EQ(dir.listing(), withLockFile("ACTIVITY.LOG\nBULLETIN.BBS\nSTATCFG.ZOV\nSTATS.DAT\n"));

  // The lock file logtally made gives nobody write, as nobody may write the
  // statistics file: tallyclear does not belong to the board.
  testing_support::ProgramRun cleared = runProgram(dir, programs_.tallyclear(), true);
  EXPECT_TRUE(reportsOnce(cleared, "Permission denied", 1100));
  EXPECT_EQ(dir.read("STATS.DAT"), oldStats());
}

// A file that the run cannot use as it must: the bulletin it cannot replace,
// the statistics it cannot read. Either ends the run at that step, and
// neither file changes.
TEST_F(AsOrdinaryUser, ClosedFileEndsTheRunAndChangesNothing) {
  struct ClosedFileCase {
    const char* file;
    ::mode_t mode;
    int label;
  };
  const ClosedFileCase cases[] = {
      {"BULLETIN.BBS", 0444, 1890},  // the bulletin's replacement
      {"STATS.DAT", 0000, 1100},     // the statistics' load
  };
  for (const ClosedFileCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " mode " << std::oct << c.mode);
    ScratchDirectory dir;
    makeBoard(dir);
    handOver(dir);
    ::chmod(dir.pathOf(c.file).c_str(), c.mode);

    testing_support::ProgramRun outcome = runProgram(dir, programs_.logtally(), true);
    EXPECT_TRUE(reportsOnce(outcome, "Path/File access error", c.label));
    ::chmod(dir.pathOf(c.file).c_str(), 0644);
    EXPECT_EQ(dir.read("BULLETIN.BBS"), kOldBulletin);
    EXPECT_EQ(dir.read("STATS.DAT"), oldStats());
    EXPECT_EQ(dir.listing(), withLockFile("ACTIVITY.LOG\nBULLETIN.BBS\nSTATCFG.ZOV\nSTATS.DAT\n"));
  }
}

// ---------------------------------------------------------------------------
// A file-size limit.

// Runs binary in dir under a file-size limit of limit bytes, with standard
// input from /dev/null and standard output into a pipe: a file would be held
// to the limit too.
testing_support::ProgramRun runUnderSizeLimit(const ScratchDirectory& dir, const char* binary,
                                              rlim_t limit) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {-1, ""};
  pid_t pid = ::fork();
  if (pid == 0) {
    rlimit size{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &size);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, STDIN_FILENO);
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::dup2(pipeFds[1], STDERR_FILENO);
    ::close(pipeFds[0]);
    // The command may put an emulator before the program.
    std::string command = std::string("exec ") + binary;
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  std::string output;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) output.append(buffer, n);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A death by SIGXFSZ shows as -1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

struct SizeLimitCase {
  const char* name;
  const char* binary;
  rlim_t limit;
  int label;
};

// The bulletin's first block does not fit under 0 bytes (1890); tallyclear's
// 1330 bytes go out in blocks of 512 while the lines are written (1100) and
// the rest at the close (1120).
TEST(FileSizeLimit, AWritePastItIsDiskFullAndLeavesTheOldFiles) {
  const SizeLimitCase cases[] = {
      {"logtally", LOGTALLY_BINARY, 0, 1890},
      {"tallyclear, a block", TALLYCLEAR_BINARY, 512, 1100},
      {"tallyclear, the close", TALLYCLEAR_BINARY, 1024, 1120},
  };
  for (const SizeLimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    makeBoard(dir);
    std::string listing = dir.listing();
    testing_support::ProgramRun outcome = runUnderSizeLimit(dir, c.binary, c.limit);
    EXPECT_TRUE(reportsOnce(outcome, "Disk full", c.label));
    EXPECT_EQ(dir.read("STATS.DAT"), oldStats());
    EXPECT_EQ(dir.read("BULLETIN.BBS"), kOldBulletin);
    EXPECT_EQ(dir.listing(), testing_support::withLockFile(listing))
        << "a temporary was left behind";
  }
}

// ---------------------------------------------------------------------------
// A board shared by a group: two users, both members of the board's group,
// run logtally in turn. Numeric IDs, so that no account has to exist.

constexpr uid_t kFirstMember = 61001;
constexpr uid_t kSecondMember = 61002;
constexpr gid_t kBoardGroup = 61000;

// The command prefix that runs a program as the member uid: its own group
// uid, and the board's group besides.
std::string asMember(uid_t uid) {
  std::string id = std::to_string(uid);
  return "setpriv --reuid=" + id + " --regid=" + id + " --groups=" + std::to_string(kBoardGroup) +
         " ";
}

TEST(SharedBoard, EveryMemberKeepsTheGroupAndTheOthersGoOnWorking) {
  if (::geteuid() != 0) GTEST_SKIP() << "running as two users needs root";
  if (std::system("command -v setpriv >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "setpriv (util-linux) is not installed";
  testing_support::SharedPrograms programs;
  ASSERT_TRUE(programs.ready()) << "the programs could not be copied into /tmp";
  std::string probe = asMember(kFirstMember) + "test -x " + programs.logtallyFile();
  if (std::system(probe.c_str()) != 0)
    GTEST_SKIP() << "another user cannot run " << programs.logtallyFile()
                 << " (is /tmp mounted noexec?)";
  ScratchDirectory dir;
  makeBoard(dir);
  // The first member's board, open to the group.
  ASSERT_EQ(::chown(dir.path().c_str(), kFirstMember, kBoardGroup), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0775), 0);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ASSERT_EQ(::chown(entry.path().c_str(), kFirstMember, kBoardGroup), 0);
    ASSERT_EQ(::chmod(entry.path().c_str(), 0664), 0);
  }

  // Only the first member may make the board's lock file, which must be the
  // statistics file's owner's: the second member's run before it fails,
  // names the lock file, and leaves the board as it was.
  std::string listing = dir.listing();
  testing_support::ProgramRun early =
      testing_support::runIn(dir, asMember(kSecondMember) + programs.logtally());
  EXPECT_TRUE(reportsOnce(early, "Path/File access error", 1100));
  EXPECT_NE(early.output.find("The board's lock file ./.STATS.DAT.logtally.lock"),
            std::string::npos)
      << early.output;
  EXPECT_EQ(dir.listing(), listing);

  platform::CalendarDate today = platform::localDate();
  // The first member makes the lock file, the second member replaces the
  // first one's files, then the first member runs on what the second left,
  // then the second again.
  const uid_t members[] = {kFirstMember, kSecondMember, kFirstMember, kSecondMember};
  for (uid_t member : members) {
    SCOPED_TRACE("run as " + std::to_string(member));
    testing_support::ProgramRun outcome =
        testing_support::runIn(dir, asMember(member) + programs.logtally());
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    for (const char* name : {"STATS.DAT", "BULLETIN.BBS"}) {
      struct stat info;
      ASSERT_EQ(::stat(dir.pathOf(name).c_str(), &info), 0) << name;
      EXPECT_EQ(info.st_gid, kBoardGroup) << name;
      EXPECT_EQ(info.st_mode & 07777, 0664u) << name;
      // Only root may give a file away: the new file is the runner's own.
      EXPECT_EQ(info.st_uid, member) << name;
    }
  }
  EXPECT_EQ(dir.read("STATS.DAT"), statsAfterDrops(today, 4));
  EXPECT_EQ(dir.listing(), withLockFile("ACTIVITY.LOG\nBULLETIN.BBS\nSTATCFG.ZOV\nSTATS.DAT\n"));
}

}  // namespace
