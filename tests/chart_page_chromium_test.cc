// tallystats' page of charts as Debian's chromium lays it out, driven through
// chromedriver by the test's own WebDriver calls (chart_page.py): for each
// board, full-page screenshots at 1280 and 390 px wide kept in the build
// directory, a browser log without errors or blocked loads, every bar's
// rendered length against its figure's share, and every chart's table
// against `tallystats --format=json`; and a text browser's view of the
// tables. The browser runs in a network
// namespace of its own, with only a loopback for chromedriver, where the
// machine allows one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace {

using testing_support::ScratchDirectory;

const std::string kDriver = TEST_DATA_DIR "/tallystats/chart_page.py";
// 2026-03-12T10:30:00Z, not the 1st: the figures are the bulletin copy.
const std::string kStatsTime = "@1773311400";

bool have(const std::string& command) {
  return std::system(("command -v " + command + " >/dev/null 2>&1").c_str()) == 0;
}

// Why the browser cannot run here; empty when it can.
std::string browserMissing() {
  if (testing_support::kNoShell) return testing_support::kNoShell;
  if (!have("chromium")) return "chromium is not installed (Debian package chromium)";
  if (!have("chromedriver"))
    return "chromedriver is not installed (Debian package chromium-driver)";
  if (!have("python3")) return "python3 is not installed";
  return "";
}

// The command run without network where a namespace can be had.
std::string withoutNetwork(const std::string& command) {
  static const bool isolated =
      std::system("unshare -rn sh -c 'ip link set lo up' >/dev/null 2>&1") == 0;
  if (!isolated) return command;
  return "unshare -rn sh -c 'ip link set lo up && exec " + command + "'";
}

std::string screenshotDir() {
  std::filesystem::create_directories(CHART_PAGE_SCREENSHOTS);
  return CHART_PAGE_SCREENSHOTS;
}

struct PageBoard {
  const char* name;
  // Replaces the example board's files; empty keeps them.
  std::string stats;
  std::string log;
};

std::string zeroStats() {
  std::string file;
  for (int slot = 1; slot <= 70; ++slot) file += testing_support::statsLine(0, 0);
  return file;
}

// The page and the JSON figures of the board, written into dir.
void writeBoard(const ScratchDirectory& dir, const PageBoard& c) {
  std::string board = testing_support::copyExampleBoard(dir);
  if (!c.stats.empty()) {
    dir.write("board/STATS.DAT", c.stats);
    dir.write("board/ACTIVITY.LOG", c.log);
  }
  ASSERT_EQ(std::system(("touch -d " + kStatsTime + " '" + board + "/STATS.DAT'").c_str()), 0);
  for (const char* format : {"html", "json"}) {
    auto run = testing_support::runApart(
        board, std::string("TZ=UTC " TALLYSTATS_BINARY) + " --format=" + format + " --output '" +
                   dir.pathOf(std::string("page.") + format) + "'");
    ASSERT_EQ(run.status, 0) << run.err;
  }
}

class ChartPageInChromium : public testing::TestWithParam<PageBoard> {};

TEST_P(ChartPageInChromium, ShowsEveryFigureAtItsShareOnDesktopAndPhone) {
  std::string missing = browserMissing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  ScratchDirectory dir;
  writeBoard(dir, GetParam());
  auto check = testing_support::runApart(
      dir.path(),
      "timeout 300 " + withoutNetwork("python3 " + kDriver + " check page.html " + "page.json " +
                                      screenshotDir() + " " + GetParam().name));
  EXPECT_EQ(check.status, 0) << check.err << check.out;
  for (const char* width : {"1280", "390"}) {
    std::string shot = screenshotDir() + "/" + GetParam().name + "-" + width + ".png";
    EXPECT_GT(std::filesystem::file_size(shot), 1000u) << shot;
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, ChartPageInChromium,
                         testing::Values(PageBoard{"example", "", ""},
                                         PageBoard{"zeros", zeroStats(), ""}),
                         [](const testing::TestParamInfo<PageBoard>& info) {
                           return std::string(info.param.name);
                         });

// A text browser, which knows no SVG and no style, shows every chart's table
// with each row on one line.
TEST(ChartPageInTextBrowser, ShowsEveryTableRowOnALine) {
  if (testing_support::kNoShell) GTEST_SKIP() << testing_support::kNoShell;
  if (!have("w3m") || !have("python3"))
    GTEST_SKIP() << "needs w3m (Debian package w3m) and python3";
  ScratchDirectory dir;
  writeBoard(dir, {"example", "", ""});
  auto check =
      testing_support::runApart(dir.path(), "timeout 120 python3 " + kDriver + " text page.html");
  EXPECT_EQ(check.status, 0) << check.err << check.out;
}

// The check above sees a load from elsewhere: the policy blocks it and the
// browser's log reports it.
TEST(ChartPageInChromiumPolicy, BlocksAndReportsALoadFromElsewhere) {
  std::string missing = browserMissing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  ScratchDirectory dir;
  writeBoard(dir, {"example", "", ""});
  auto check = testing_support::runApart(
      dir.path(),
      "timeout 300 " + withoutNetwork("python3 " + kDriver + " blocked page.html " + dir.path()));
  EXPECT_EQ(check.status, 0) << check.err << check.out;
}

}  // namespace
