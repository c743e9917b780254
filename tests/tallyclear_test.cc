// tallyclear end to end at library level: the banner on the in-memory screen,
// the file on disk in a scratch directory, and the failure report.
#include <gtest/gtest.h>

#include <string>

#include "tallyclear/reset.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::dosLines;
using testing_support::ScratchDirectory;
using testing_support::TestHost;

std::string zeroFile() {
  std::string line = " 0 " + std::string(11, ' ') + " 0 \r\n";
  std::string file;
  for (int slot = 1; slot <= 70; ++slot) file += line;
  return file;
}

std::string config(const std::string& statsPath) {
  return dosLines({"My Board", "spare", "0", statsPath, "BULLETIN.BBS", "D", "ACTIVITY.LOG"});
}

TEST(Tallyclear, ReplacesCountsWithSeventyZeroLines) {
  ScratchDirectory dir;
  dir.write("STATCFG.ZOV", config("  STATS.DAT  "));
  dir.write("STATS.DAT", std::string(5000, '7'));
  TestHost test;
  EXPECT_EQ(tallyclear::runTallyclear(test.host), 0);
  std::string written = dir.read("STATS.DAT");
  EXPECT_EQ(written.size(), 1330u);
  EXPECT_EQ(written, zeroFile());
  EXPECT_EQ(dir.listing(), testing_support::withLockFile("STATCFG.ZOV\nSTATS.DAT\n"));
}

TEST(Tallyclear, DrawsTheBannerAndTheRule) {
  ScratchDirectory dir;
  dir.write("STATCFG.ZOV", config("STATS.DAT"));
  TestHost test;
  ASSERT_EQ(tallyclear::runTallyclear(test.host), 0);
  EXPECT_EQ(test.screen.rowText(1), "TALLIVOX by Zarvoquint " + std::string(57, ' '));
  EXPECT_EQ(test.screen.rowText(2), std::string(80, '\xC4'));
  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(test.screen.cell(2, column).foreground, platform::kLightCyan);
    EXPECT_EQ(test.screen.cell(2, column).background, platform::kBlack);
  }
  EXPECT_EQ(test.screen.cursorRow(), 3);
  EXPECT_EQ(test.screen.cursorColumn(), 1);
}

struct FailureCase {
  const char* name;
  std::string configuration;  // empty: no STATCFG.ZOV at all
  std::string message;
  int label;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class TallyclearFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(TallyclearFailure, ReportsBelowTheBannerAndWritesNothing) {
  const FailureCase& c = GetParam();
  ScratchDirectory dir;
  if (!c.configuration.empty()) dir.write("STATCFG.ZOV", c.configuration);
  dir.write("STATS.DAT", "keep me\r\n");
  TestHost test;
  EXPECT_EQ(tallyclear::runTallyclear(test.host), 1);
  std::string report = test.screen.reportBytes();
  EXPECT_EQ(report.rfind(testing_support::reportStart(c.message, c.label), 0), 0u) << report;
  EXPECT_EQ(test.screen.rowText(1).substr(0, 22), "TALLIVOX by Zarvoquint");
  EXPECT_EQ(dir.read("STATS.DAT"), "keep me\r\n");
  EXPECT_EQ(dir.listing(), c.configuration.empty() ? "STATS.DAT\n" : "STATCFG.ZOV\nSTATS.DAT\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TallyclearFailure,
    ::testing::Values(
        FailureCase{"NoConfiguration", "", "File not found", 1010},
        FailureCase{"FourFields", dosLines({"A", "B", "0", "STATS.DAT"}), "Input past end of file",
                    1010},
        FailureCase{"BadSpareNumber", dosLines({"A", "B", "40000%", "STATS.DAT", "B", "D", "L"}),
                    "Type mismatch", 1010},
        FailureCase{"MissingDirectory", config("NODIR\\STATS.DAT"), "Path not found", 1100},
        FailureCase{"BadName", config("STA|TS.DAT"), "Bad file name", 1100},
        FailureCase{"Device", config("LPT1:"), "Device unavailable", 1100},
        FailureCase{"EmptyPath", config(""), "Bad file name or number", 1100}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
