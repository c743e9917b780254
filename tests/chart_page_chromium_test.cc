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

#include "board/history.h"
#include "logtally/run.h"
#include "tallystats/formats.h"
#include "tests/support/test_support.h"
#include "tools/loggen/log_generator.h"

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
  bool history = false;  // a simulated year of runs with a history
};

std::string zeroStats() {
  std::string file;
  for (int slot = 1; slot <= 70; ++slot) file += testing_support::statsLine(0, 0);
  return file;
}

// A year and a month of daily runs (save mode "D", a fresh generated log
// each) on the example board with a history started first, from
// 2026-01-03 to 2027-02-10, in process with each run's date. Some days have
// no run, among them a week in August and the 1sts of June and October, so
// that those months close late.
void runAYear(const ScratchDirectory& dir) {
  dir.write("board/STATS.CSV", board::historyHeader());
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.pathOf("board"));
  const std::int64_t first = tallystats::daysSinceEpoch({2026, 1, 3});
  const std::int64_t last = tallystats::daysSinceEpoch({2027, 2, 10});
  for (std::int64_t day = first; day <= last; ++day) {
    platform::CalendarDate date = tallystats::dateOfDay(day);
    const bool away = (date.month == 8 && date.day >= 10 && date.day <= 16) || day % 11 == 4 ||
                      (date.day == 1 && (date.month == 6 || date.month == 10));
    if (away) continue;
    loggen::LogOptions log;
    log.bytes = 1500 + static_cast<std::uint64_t>(day * 7919 % 4000);
    log.seed = static_cast<std::uint64_t>(day);
    dir.write("board/ACTIVITY.LOG", loggen::generateLog(log));
    testing_support::TestHost test(date);
    ASSERT_EQ(logtally::runLogtally(test.host), 0) << test.screen.reportBytes();
  }
  std::filesystem::current_path(before);
}

// The page and the JSON figures of the board, written into dir; with a
// history also the calls per day and the history in JSON.
void writeBoard(const ScratchDirectory& dir, const PageBoard& c) {
  std::string board = testing_support::copyExampleBoard(dir);
  if (!c.stats.empty()) {
    dir.write("board/STATS.DAT", c.stats);
    dir.write("board/ACTIVITY.LOG", c.log);
  }
  if (c.history) runAYear(dir);
  ASSERT_EQ(std::system(("touch -d " + kStatsTime + " '" + board + "/STATS.DAT'").c_str()), 0);
  std::vector<std::pair<std::string, std::string>> outputs = {{"--format=html", "page.html"},
                                                              {"--format=json", "page.json"}};
  if (c.history) {
    outputs.push_back({"--calls-per-day --format=json", "days.json"});
    outputs.push_back({"--history --format=json", "history.json"});
  }
  for (const auto& [arguments, file] : outputs) {
    auto run = testing_support::runApart(board, "TZ=UTC " TALLYSTATS_BINARY " " + arguments +
                                                    " --output '" + dir.pathOf(file) + "'");
    ASSERT_EQ(run.status, 0) << run.err;
  }
}

class ChartPageInChromium : public testing::TestWithParam<PageBoard> {};

TEST_P(ChartPageInChromium, ShowsEveryFigureAtItsShareOnDesktopAndPhone) {
  std::string missing = browserMissing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  ScratchDirectory dir;
  writeBoard(dir, GetParam());
  if (HasFatalFailure()) return;
  std::string command = "python3 " + kDriver + " check page.html page.json " + screenshotDir() +
                        " " + GetParam().name;
  if (GetParam().history) command += " days.json history.json";
  auto check = testing_support::runApart(dir.path(), "timeout 300 " + withoutNetwork(command));
  EXPECT_EQ(check.status, 0) << check.err << check.out;
  for (const char* width : {"1280", "390"}) {
    std::string shot = screenshotDir() + "/" + GetParam().name + "-" + width + ".png";
    EXPECT_GT(std::filesystem::file_size(shot), 1000u) << shot;
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, ChartPageInChromium,
                         testing::Values(PageBoard{"example", "", ""},
                                         PageBoard{"year", "", "", true},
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
