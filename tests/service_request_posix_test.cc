// Taking the board's request, of every kind that a board, an emulator or a
// group member can leave under its name, in a real scratch directory: the
// name must be gone afterwards, nothing left aside, and whatever a link
// pointed to untouched. A request that cannot be renamed is reported, never
// skipped in silence.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "service/request.h"
#include "tests/support/other_account.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::ScratchDirectory;

struct RequestKind {
  const char* name;
  // Makes the request in the scratch directory, beside "outside", a
  // directory with a file that must survive.
  std::function<void(const ScratchDirectory&)> make;
};

class RequestKinds : public testing::TestWithParam<RequestKind> {};

TEST_P(RequestKinds, TakenAndRemovedLeavingWhatItPointsTo) {
  ScratchDirectory scratch;
  scratch.write("outside/kept", "kept");
  GetParam().make(scratch);
  int board = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(board, 0);
  EXPECT_TRUE(service::requestWaiting(board));
  service::RequestTaking taking = service::takeRequests(board);
  EXPECT_TRUE(taking.untaken.empty()) << taking.untaken.front();
  EXPECT_TRUE(taking.leftAside.empty()) << taking.leftAside.front();
  EXPECT_FALSE(service::requestWaiting(board));
  ::close(board);
  EXPECT_EQ(scratch.listing(), "outside\n");
  EXPECT_EQ(scratch.read("outside/kept"), "kept");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RequestKinds,
    testing::Values(
        RequestKind{"File", [](const ScratchDirectory& s) { s.write("TALLY.REQ", "\r\n"); }},
        RequestKind{"LowerCase", [](const ScratchDirectory& s) { s.write("tally.req", "\r\n"); }},
        RequestKind{"BothNames",
                    [](const ScratchDirectory& s) {
                      s.write("TALLY.REQ", "\r\n");
                      s.write("tally.req", "\r\n");
                    }},
        RequestKind{"Fifo",
                    [](const ScratchDirectory& s) {
                      ASSERT_EQ(::mkfifo(s.pathOf("TALLY.REQ").c_str(), 0644), 0);
                    }},
        RequestKind{"LinkToAFile",
                    [](const ScratchDirectory& s) {
                      ASSERT_EQ(::symlink("outside/kept", s.pathOf("TALLY.REQ").c_str()), 0);
                    }},
        RequestKind{"LinkToADirectory",
                    [](const ScratchDirectory& s) {
                      ASSERT_EQ(::symlink("outside", s.pathOf("TALLY.REQ").c_str()), 0);
                    }},
        RequestKind{"DanglingLink",
                    [](const ScratchDirectory& s) {
                      ASSERT_EQ(::symlink("nowhere", s.pathOf("TALLY.REQ").c_str()), 0);
                    }},
        RequestKind{"EmptyDirectory",
                    [](const ScratchDirectory& s) {
                      ASSERT_EQ(::mkdir(s.pathOf("TALLY.REQ").c_str(), 0755), 0);
                    }},
        // A group member's tree, with a link inside that leads out.
        RequestKind{"DirectoryTree",
                    [](const ScratchDirectory& s) {
                      s.write("TALLY.REQ/a/b/c", "x");
                      ASSERT_EQ(::mkfifo(s.pathOf("TALLY.REQ/a/fifo").c_str(), 0644), 0);
                      ASSERT_EQ(::symlink("../../outside", s.pathOf("TALLY.REQ/a/out").c_str()), 0);
                    }}),
    [](const testing::TestParamInfo<RequestKind>& info) { return std::string(info.param.name); });

// A name that the aside would take is there already (left by an earlier
// request, or planted): the request goes aside under another, and the
// planted one stays.
TEST(RequestTaking, ALeftAsideNameOfAnotherRequestStays) {
  ScratchDirectory scratch;
  scratch.write("TALLY.REQ", "\r\n");
  struct stat request;
  ASSERT_EQ(::stat(scratch.pathOf("TALLY.REQ").c_str(), &request), 0);
  std::string planted = ".TALLY.REQ." + std::to_string(request.st_ino);
  scratch.write(planted + "/kept", "kept");
  int board = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(board, 0);
  service::RequestTaking taking = service::takeRequests(board);
  ::close(board);
  EXPECT_TRUE(taking.untaken.empty());
  EXPECT_TRUE(taking.leftAside.empty());
  EXPECT_EQ(scratch.listing(), planted + "\n");
  EXPECT_EQ(scratch.read(planted + "/kept"), "kept");
}

TEST(RequestTaking, WithoutWriteOnTheDirectoryTheRequestIsReportedUntaken) {
  if (!testing_support::canChangeAccount())
    GTEST_SKIP() << "needs root to act as the board's owner";
  ScratchDirectory scratch;
  scratch.write("TALLY.REQ", "\r\n");
  constexpr uid_t kOwner = 61021;
  ASSERT_EQ(::chown(scratch.path().c_str(), kOwner, kOwner), 0);
  ASSERT_EQ(::chmod(scratch.path().c_str(), 0555), 0);
  std::string path = scratch.path();
  int result = testing_support::resultAsAccount(kOwner, kOwner, {kOwner}, [&] {
    int board = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    if (board < 0) return 10;
    service::RequestTaking taking = service::takeRequests(board);
    if (taking.untaken.size() != 1) return 11;
    if (taking.untaken.front() != "TALLY.REQ: Permission denied") return 12;
    return service::requestWaiting(board) ? 0 : 13;
  });
  ::chmod(scratch.path().c_str(), 0755);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(scratch.read("TALLY.REQ"), "\r\n");
}

}  // namespace

namespace {

// What killed steps leave is removed, whatever it is; names of other forms
// stay, however close.
TEST(RequestTaking, LeftoversOfKilledStepsAreRemovedAndNothingElse) {
  ScratchDirectory scratch;
  for (const char* leftover : {".TALLY.REQ.123", ".tally.req.9.AbCdEf12", ".TALLY.END.ABCDEFabcdef",
                               ".TALLY.ERR.012345678901"})
    scratch.write(leftover, "");
  scratch.write(".TALLY.REQ.77/inside/deeper", "x");
  ASSERT_EQ(::symlink("outside", scratch.pathOf(".TALLY.REQ.78").c_str()), 0);
  const char* kept[] = {".TALLY.REQ.",
                        ".TALLY.REQ.12a",
                        ".TALLY.REQ.1.short",
                        ".TALLY.REQ.1.AbCdEf12.x",
                        ".TALLY.END.abc",
                        ".TALLY.END.ABCDEFabcde!",
                        ".STATS.DAT.logtally-abcdef",
                        ".TALLY.BAT.ABCDEFabcdef",
                        "TALLY.END",
                        "outside"};
  std::vector<std::string> names(std::begin(kept), std::end(kept));
  std::sort(names.begin(), names.end());
  std::string listing;
  for (const std::string& name : names) {
    scratch.write(name, "kept");
    listing += name + "\n";
  }
  int board = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(board, 0);
  EXPECT_EQ(service::removeLeftovers(board), std::vector<std::string>{});
  ::close(board);
  EXPECT_EQ(scratch.listing(), listing);
}

}  // namespace
