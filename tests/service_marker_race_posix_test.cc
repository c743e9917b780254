// A group member racing the marker's writing in a board shared with its
// group (mode 2775), as that member would with inotify: after each step of
// the writing (the temporary's create, its write, its mode change) it moves
// the temporary away and puts a link under its name, to a file of the
// board's owner (0600) or to a directory of the owner's. The writer, run as
// the board's owner, must write and change the mode of nothing outside its
// own temporary, move no marker into the other directory, and say that the
// marker was replaced. The writer waits at each step until the member has
// acted, so every round is a won race for the member.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "service/markers.h"
#include "tests/support/other_account.h"
#include "tests/support/test_support.h"

namespace {

using service::MarkerStep;
using testing_support::ScratchDirectory;

constexpr uid_t kOwner = 61041;
constexpr uid_t kMember = 61042;
constexpr gid_t kGroup = 61040;
constexpr int kRounds = 20;
constexpr int kWaitMs = 10000;

// The inotify event that each step of the writing gives.
uint32_t eventOf(MarkerStep step) {
  switch (step) {
    case MarkerStep::Created:
      return IN_CREATE;
    case MarkerStep::Written:
      return IN_MODIFY;
    case MarkerStep::ModeSet:
      return IN_ATTRIB;
  }
  return 0;
}

// The member's side: waits for the event of the announced step on a
// temporary of TALLY.END, swaps a link in for it, and says so.
int raceAsMember(const std::string& board, const std::string& victim, const std::string& trap,
                 int announced, int done) {
  int watch = ::inotify_init1(IN_CLOEXEC);
  if (watch < 0 || ::inotify_add_watch(watch, board.c_str(), IN_CREATE | IN_MODIFY | IN_ATTRIB) < 0)
    return 20;
  // The writer starts only now: a create before the watch would go unseen.
  if (::write(done, "r", 1) != 1) return 26;
  for (int round = 0;; ++round) {
    char stepByte;
    if (::read(announced, &stepByte, 1) != 1) return 0;  // the writer is done
    uint32_t wanted = eventOf(static_cast<MarkerStep>(stepByte));
    // Every event up to the step is queued before the step is announced;
    // the newest temporary of the step's event that is still a file (the
    // member's own links give events too) is the one to take.
    std::string temporary;
    for (int wait = kWaitMs; temporary.empty(); wait = kWaitMs) {
      struct pollfd ready = {watch, POLLIN, 0};
      while (::poll(&ready, 1, wait) == 1) {
        alignas(struct inotify_event) char events[4096];
        ssize_t got = ::read(watch, events, sizeof events);
        if (got <= 0) return 22;
        for (char* at = events; at < events + got;) {
          auto* event = reinterpret_cast<struct inotify_event*>(at);
          std::string name = event->len > 0 ? event->name : "";
          struct stat present;
          if ((event->mask & wanted) && name.starts_with(".TALLY.END.") &&
              ::lstat((board + "/" + name).c_str(), &present) == 0 && S_ISREG(present.st_mode))
            temporary = name;
          at += sizeof(struct inotify_event) + event->len;
        }
        wait = 0;
      }
      if (temporary.empty() && wait == kWaitMs) return 21;
    }
    std::string path = board + "/" + temporary;
    std::string stolen = board + "/stolen." + std::to_string(round);
    if (::rename(path.c_str(), stolen.c_str()) != 0) return 23;
    if (::symlink((round % 2 == 0 ? victim : trap).c_str(), path.c_str()) != 0) return 24;
    if (::write(done, "x", 1) != 1) return 25;
  }
}

TEST(MarkerRace, AGroupMemberSwappingLinksInChangesNothingOutside) {
  if (!testing_support::canChangeAccount())
    GTEST_SKIP() << "needs root to act as the board's owner and as a member of its group";
  ScratchDirectory scratch;
  std::string board = scratch.pathOf("board");
  std::string owners = scratch.pathOf("owners");
  std::string trap = scratch.pathOf("trap");
  std::string victim = owners + "/secret";
  ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
  for (const std::string& directory : {board, owners, trap}) {
    ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
    ASSERT_EQ(::chown(directory.c_str(), kOwner, kGroup), 0);
  }
  ASSERT_EQ(::chmod(board.c_str(), 02775), 0);
  scratch.write("owners/secret", "secret");
  ASSERT_EQ(::chown(victim.c_str(), kOwner, kGroup), 0);
  ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);

  int announce[2], acted[2];
  ASSERT_EQ(::pipe(announce), 0);
  ASSERT_EQ(::pipe(acted), 0);
  pid_t member = ::fork();
  ASSERT_GE(member, 0);
  if (member == 0) {
    ::close(announce[1]);
    ::close(acted[0]);
    gid_t groups[] = {kGroup};
    if (::setgroups(1, groups) != 0 || ::setresgid(kGroup, kGroup, kGroup) != 0 ||
        ::setresuid(kMember, kMember, kMember) != 0)
      ::_exit(19);
    ::_exit(raceAsMember(board, victim, trap, announce[0], acted[1]));
  }
  ::close(announce[0]);
  ::close(acted[1]);
  int writerAnnounce = announce[1], writerActed = acted[0];
  char watching = 0;
  struct pollfd memberReady = {writerActed, POLLIN, 0};
  ASSERT_TRUE(::poll(&memberReady, 1, kWaitMs) == 1 && ::read(writerActed, &watching, 1) == 1 &&
              watching == 'r')
      << "the member did not start watching";
  int wrongRounds = testing_support::resultAsAccount(kOwner, kGroup, {kGroup}, [&] {
    int directory = ::open(board.c_str(), O_RDONLY | O_DIRECTORY);
    if (directory < 0) return 30;
    int wrong = 0;
    for (MarkerStep step : {MarkerStep::Created, MarkerStep::Written, MarkerStep::ModeSet}) {
      for (int round = 0; round < kRounds; ++round) {
        // Waits where the member races: after this round's step only.
        auto watch = [&](MarkerStep at) {
          if (at != step) return;
          char stepByte = static_cast<char>(step);
          char ack;
          struct pollfd ready = {writerActed, POLLIN, 0};
          if (::write(writerAnnounce, &stepByte, 1) != 1 || ::poll(&ready, 1, kWaitMs) != 1 ||
              ::read(writerActed, &ack, 1) != 1)
            ::_exit(31);
        };
        std::string reason;
        bool written = service::writeMarker(directory, "TALLY.END", "OK 0\r\n", reason, watch);
        if (written ||
            reason != "TALLY.END: another account replaced the marker while it was written")
          ++wrong;
      }
    }
    return wrong;
  });
  ::close(writerAnnounce);
  int status = 0;
  ASSERT_EQ(::waitpid(member, &status, 0), member);
  ::close(writerActed);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the member's side ended with " << status;
  EXPECT_EQ(wrongRounds, 0) << "rounds in which the writer did not see the swap (-1: it broke)";
  EXPECT_EQ(scratch.read("owners/secret"), "secret");
  struct stat secret;
  ASSERT_EQ(::stat(victim.c_str(), &secret), 0);
  EXPECT_EQ(secret.st_mode & 07777, 0600u);
  EXPECT_EQ(testing_support::listingOf(owners), "secret\n");
  EXPECT_EQ(testing_support::listingOf(trap), "");
  // The board holds the member's stolen files and its last link, which the
  // rename put where the marker goes: a name, never followed.
  struct stat placed;
  ASSERT_EQ(::lstat((board + "/TALLY.END").c_str(), &placed), 0);
  EXPECT_TRUE(S_ISLNK(placed.st_mode));
}

}  // namespace
