// DOS paths on one file tree: resolution runs against a real directory tree
// under /tmp whose names differ from the paths only in case, separators and
// drive.
#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/failures.h"
#include "tests/support/test_support.h"

namespace {

using platform::ErrorMessage;
using platform::resolveDosPath;
using testing_support::ScratchDirectory;

class ResolveDosPath : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir.pathOf("BBS"));
    dir.write("BBS/stats.dat", "x");
    dir.write("mIxEd.TXT", "x");
    dir.write("Mixed.txt", "x");
    dir.write("caf\x82.txt", "x");
  }
  std::string resolve(const std::string& dosPath) {
    return resolveDosPath(platform::hostSystemCalls(), dosPath);
  }
  // The temporary directory as DOS writes it: drive, backslashes.
  std::string dosRoot() const {
    std::string path = "C:" + dir.path();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }
  std::optional<ErrorMessage> resolveFailure(const std::string& dosPath) {
    return testing_support::failureOf([&] { resolve(dosPath); });
  }

  ScratchDirectory dir;
};

TEST_F(ResolveDosPath, MatchesEachComponentIgnoringAsciiCase) {
  std::string root = dosRoot();
  EXPECT_EQ(resolve(root + "\\BBS\\STATS.DAT"), dir.pathOf("BBS/stats.dat"));
  EXPECT_EQ(resolve(root + "/bbs\\Stats.Dat"), dir.pathOf("BBS/stats.dat"));
  // A name that exists as written is taken as it is.
  EXPECT_EQ(resolve(root + "\\mIxEd.TXT"), dir.pathOf("mIxEd.TXT"));
  // Several matches: the first in byte order, upper case before lower.
  EXPECT_EQ(resolve(root + "\\MIXED.TXT"), dir.pathOf("Mixed.txt"));
  // Only ASCII letters fold: 0x82 (e acute) and 0x90 (E acute) stay apart.
  EXPECT_EQ(resolve(root + "\\CAF\x82.TXT"), dir.pathOf("caf\x82.txt"));
  EXPECT_EQ(resolve(root + "\\CAF\x90.TXT"), dir.pathOf("CAF\x90.TXT"));
  // A new file keeps the name as written, in the matched directory.
  EXPECT_EQ(resolve(root + "\\bbs\\NewFile.Dat"), dir.pathOf("BBS/NewFile.Dat"));
  EXPECT_EQ(resolve(root + "\\bbs\\..\\BBS\\.\\stats.DAT"), dir.pathOf("BBS/../BBS/./stats.dat"));
}

TEST_F(ResolveDosPath, RelativePathsStartAtTheCurrentDirectory) {
  // The scratch directory is the current one.
  EXPECT_EQ(resolve("C:bbs\\STATS.DAT"), "BBS/stats.dat");
  EXPECT_EQ(resolve("BBS/STATS.DAT"), "BBS/stats.dat");
  EXPECT_EQ(resolve("NEW.DAT"), "NEW.DAT");
  EXPECT_EQ(resolve("C:"), ".");
}

TEST_F(ResolveDosPath, MissingOrNonDirectoryComponentIsPathNotFound) {
  std::string root = dosRoot();
  EXPECT_EQ(resolveFailure(root + "\\NOPE\\STATS.DAT"), ErrorMessage::PathNotFound);
  EXPECT_EQ(resolveFailure(root + "\\MIXED.TXT\\STATS.DAT"), ErrorMessage::PathNotFound);
  EXPECT_EQ(resolveFailure(root + "\\BBS\\NOPE\\STATS.DAT"), ErrorMessage::PathNotFound);
  EXPECT_EQ(resolveFailure("COM1:"), ErrorMessage::DeviceUnavailable);
  EXPECT_EQ(resolveFailure(""), ErrorMessage::BadFileNameOrNumber);
  EXPECT_EQ(resolveFailure(root + "\\BBS\\ST?TS.DAT"), ErrorMessage::BadFileName);
}

}  // namespace
