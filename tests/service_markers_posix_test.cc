// The markers written into a scratch board with each thing that another
// account can leave under the marker's name: a file or a link is replaced as
// a name, never followed; a directory or a FIFO is left alone with the
// reason. Whatever happens, nothing outside the board changes and no
// temporary stays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "service/markers.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::ScratchDirectory;

// One thing that stands under TALLY.END before the marker is written. make puts it into a scratch
// directory that already holds outside/secret, the file that the link cases could damage.
struct StandingThing {
  const char* name;
  // Returns nothing because the ASSERT macros inside it need a void function. A failed ASSERT
  // leaves only make, not the test that called it.
  std::function<void(const ScratchDirectory&)> make;
  // Empty where the marker must be written, else what the reason says.
  const char* refusal;
};

class MarkerOverThings : public testing::TestWithParam<StandingThing> {};

TEST_P(MarkerOverThings, ReplacesNamesAndLeavesTheRestAlone) {
  ScratchDirectory scratch;
  scratch.write("outside/secret", "secret");
  // 0600 differs from the marker's 0644, so a mode change that went through a link would show at
  // the end.
  ASSERT_EQ(::chmod(scratch.pathOf("outside/secret").c_str(), 0600), 0);
  GetParam().make(scratch);
  // Taken after make, so that it includes the standing thing. A refusal must leave exactly these
  // names.
  std::string before = scratch.listing();
  int board = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(board, 0);
  std::string reason;
  bool written = service::writeMarker(board, "TALLY.END", "OK 0\r\n", reason);
  ::close(board);
  struct stat marker;
  // lstat looks at the name itself. stat would follow a link that was still standing and could
  // report its target as a regular file.
  ASSERT_EQ(::lstat(scratch.pathOf("TALLY.END").c_str(), &marker), 0);
  if (*GetParam().refusal == '\0') {
    EXPECT_TRUE(written) << reason;
    EXPECT_TRUE(S_ISREG(marker.st_mode));
    EXPECT_EQ(marker.st_mode & 07777, 0644u);
    EXPECT_EQ(scratch.read("TALLY.END"), "OK 0\r\n");
  } else {
    EXPECT_FALSE(written);
    EXPECT_EQ(reason, std::string("TALLY.END is ") + GetParam().refusal + "; left alone");
    EXPECT_EQ(scratch.listing(), before);
  }
  // Writing through the DanglingLink case would create outside/new, and the listing would then
  // hold a second name.
  EXPECT_EQ(testing_support::listingOf(scratch.pathOf("outside")), "secret\n");
  EXPECT_EQ(scratch.read("outside/secret"), "secret");
  struct stat secret;
  ASSERT_EQ(::stat(scratch.pathOf("outside/secret").c_str(), &secret), 0);
  EXPECT_EQ(secret.st_mode & 07777, 0600u);
  // Holds for both outcomes: TALLY.END is either the new file or the thing that was refused.
  EXPECT_EQ(scratch.listing(), "TALLY.END\noutside\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkerOverThings,
    testing::Values(
        StandingThing{"Nothing", [](const ScratchDirectory&) {}, ""},
        StandingThing{"OldMarker", [](const ScratchDirectory& s) { s.write("TALLY.END", "x"); },
                      ""},
        StandingThing{"LinkToAFile",
                      [](const ScratchDirectory& s) {
                        ASSERT_EQ(::symlink("outside/secret", s.pathOf("TALLY.END").c_str()), 0);
                      },
                      ""},
        StandingThing{"LinkToADirectory",
                      [](const ScratchDirectory& s) {
                        ASSERT_EQ(::symlink("outside", s.pathOf("TALLY.END").c_str()), 0);
                      },
                      ""},
        StandingThing{"DanglingLink",
                      [](const ScratchDirectory& s) {
                        // The target does not exist, so only a create that follows the link could
                        // bring it into being.
                        ASSERT_EQ(::symlink("outside/new", s.pathOf("TALLY.END").c_str()), 0);
                      },
                      ""},
        StandingThing{"Directory",
                      [](const ScratchDirectory& s) {
                        ASSERT_EQ(::mkdir(s.pathOf("TALLY.END").c_str(), 0755), 0);
                      },
                      "a directory"},
        StandingThing{"Fifo",
                      [](const ScratchDirectory& s) {
                        // No one reads this FIFO, so a plain open of it for writing would block
                        // and the test would hang.
                        ASSERT_EQ(::mkfifo(s.pathOf("TALLY.END").c_str(), 0644), 0);
                      },
                      "a FIFO"}),
    [](const testing::TestParamInfo<StandingThing>& info) { return std::string(info.param.name); });

TEST(MarkerRemoval, RemovesFilesAndLinksAndLeavesADirectory) {
  ScratchDirectory scratch;
  scratch.write("outside/secret", "secret");
  scratch.write("TALLY.ERR", "FAILED 1\r\n");
  ASSERT_EQ(::symlink("outside/secret", scratch.pathOf("TALLY.END").c_str()), 0);
  int board = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(board, 0);
  std::string reason;
  EXPECT_TRUE(service::removeMarker(board, "TALLY.ERR", reason));
  EXPECT_TRUE(service::removeMarker(board, "TALLY.END", reason));
  // The call before already removed the link, so this one finds no such name and still has to
  // succeed.
  EXPECT_TRUE(service::removeMarker(board, "TALLY.END", reason)) << "none there is no failure";
  // Reuses the freed name, which shows that the refusal depends on what stands there and not on
  // the marker's name.
  ASSERT_EQ(::mkdir(scratch.pathOf("TALLY.END").c_str(), 0755), 0);
  EXPECT_FALSE(service::removeMarker(board, "TALLY.END", reason));
  EXPECT_EQ(reason, "TALLY.END is a directory; left alone");
  ::close(board);
  EXPECT_EQ(scratch.listing(), "TALLY.END\noutside\n");
  EXPECT_EQ(scratch.read("outside/secret"), "secret");
}

}  // namespace
