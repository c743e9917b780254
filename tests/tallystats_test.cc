// tallystats at library level: the number form as a table, the keys, which
// figures a board gives on each kind of day after a real logtally run made
// by the test on that date, and the files it rejects. The expected figures
// are worked out from the save rules by hand: a slot stored with month m and
// year y, whose log adds a, shows m + a and y + m + a.
#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "board/figure_text.h"
#include "board/history.h"
#include "board/slots.h"
#include "logtally/run.h"
#include "logtally/table_steps.h"
#include "tallystats/figures.h"
#include "tallystats/formats.h"
#include "tallystats/run.h"
#include "tests/support/history_runs.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::dosLines;
using testing_support::ScratchDirectory;
using testing_support::statsLine;
using testing_support::TestHost;

TEST(FigureText, WritesTheShortestDecimalThatReadsBack) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.0f, "0"},
      {-0.0f, "0"},
      {3.0f, "3"},
      {0.25f, "0.25"},
      {1.5f, "1.5"},
      {0.1f, "0.1"},
      {23.0f / 60.0f, "0.38333333"},
      {-7.0f, "-7"},
      {-0.75f, "-0.75"},
      {16777216.0f, "16777216"},
      {16777216.0f * 4, "67108864"},
      {std::nextafter(1e16f, 0.0f), "9999999000000000"},
      {1e16f, "1e+16"},
      {-1e16f, "-1e+16"},
      {1.5e20f, "1.5e+20"},
      {FLT_MAX, "3.4028235e+38"},
      {-FLT_MAX, "-3.4028235e+38"},
      {FLT_MIN, "0.000000000000000000000000000000000000011754944"},
      {FLT_TRUE_MIN, "0.000000000000000000000000000000000000000000001"},
  };
  for (const Case& c : cases) EXPECT_EQ(board::figureText(c.value), c.text) << c.text;
}

TEST(FigureText, ReadsBackAsTheSameFloatAcrossTheRange) {
  for (std::uint64_t bits = 0; bits < 0x7F800000u; bits += 7919 * 13) {
    float value;
    std::uint32_t pattern = static_cast<std::uint32_t>(bits);
    std::memcpy(&value, &pattern, sizeof value);
    for (float signedValue : {value, -value}) {
      std::string text = board::figureText(signedValue);
      ASSERT_EQ(std::strtof(text.c_str(), nullptr), signedValue == 0 ? 0.0f : signedValue) << text;
      ASSERT_EQ(text.find('e') != std::string::npos, std::fabs(signedValue) >= 1e16f) << text;
    }
  }
}

TEST(SlotKeys, AreDistinctSnakeCaseAndListedInTheManPage) {
  std::ifstream page(MAN_PAGE_DIR "/tallystats.1");
  std::string manual(std::istreambuf_iterator<char>(page), {});
  ASSERT_FALSE(manual.empty());
  std::set<std::string_view> seen;
  const std::regex snakeCase("[a-z][a-z0-9]*(_[a-z0-9]+)*");
  for (int slot = 1; slot <= board::kSlotCount; ++slot) {
    std::string key(board::kSlotKeys[slot]);
    EXPECT_TRUE(std::regex_match(key, snakeCase)) << slot;
    EXPECT_TRUE(seen.insert(board::kSlotKeys[slot]).second) << key;
    EXPECT_NE(manual.find(".B " + key + "\n"), std::string::npos) << key << " not in the man page";
  }
}

// --- Which figures a board gives -----------------------------------------

constexpr int kDroppedSlot = 11;

std::string statsFile(const std::map<int, std::pair<long, long>>& slots) {
  std::string file;
  for (int slot = 1; slot <= 70; ++slot) {
    auto it = slots.find(slot);
    file += it == slots.end() ? statsLine(0, 0) : statsLine(it->second.first, it->second.second);
  }
  return file;
}

std::string config(const std::string& title, const std::string& saveMode) {
  return dosLines({title, "spare", "0", "STATS.DAT", "BULLETIN.BBS", saveMode, "ACTIVITY.LOG"});
}

// Two dropped calls at 2400 bps.
const std::string kLog = dosLines({"13:05 ] - DROP 2400 bps", "14:10 ] - DROP 2400 bps"});

// The statistics file written at noon, local time, on date.
void setStatsTime(const ScratchDirectory& dir, platform::CalendarDate date) {
  std::tm noon{};
  noon.tm_year = date.year - 1900;
  noon.tm_mon = date.month - 1;
  noon.tm_mday = date.day;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  auto when = std::chrono::system_clock::from_time_t(std::mktime(&noon));
  std::filesystem::last_write_time(dir.pathOf("STATS.DAT"),
                                   std::chrono::file_clock::from_sys(when));
}

struct DayCase {
  const char* name;
  const char* saveMode;
  platform::CalendarDate date;
  long storedMonth;  // slot 11 before the run; the log adds 2
  long storedYear;
  // What the bulletin of the run showed for slot 11, and what can be given
  // of it; -1 where the figure cannot be reconstructed.
  long month;
  long yearToDate;
  // The day tallystats is asked on, when not the run's.
  platform::CalendarDate askedOn{0, 0, 0};
};

class ShownFigures : public testing::TestWithParam<DayCase> {};

TEST_P(ShownFigures, AreTheBulletinCopyOfTheRunJustMade) {
  const DayCase& c = GetParam();
  ScratchDirectory dir;
  dir.write("STATCFG.ZOV", config("Harbor", c.saveMode));
  dir.write("STATS.DAT", statsFile({{kDroppedSlot, {c.storedMonth, c.storedYear}},
                                    {board::k2400BpsSlot, {c.storedMonth, c.storedYear}},
                                    {board::kCallsSlot, {c.storedMonth, c.storedYear}}}));
  dir.write("ACTIVITY.LOG", kLog);
  // The file as an earlier day left it; a run that saves makes it today's.
  setStatsTime(dir, {2025, 12, 20});
  const std::string before = dir.read("STATS.DAT");
  TestHost test(c.date);
  ASSERT_EQ(logtally::runLogtally(test.host), 0) << test.screen.reportBytes();
  if (dir.read("STATS.DAT") != before) setStatsTime(dir, c.date);

  const std::string afterRun = dir.read("STATS.DAT"), listing = dir.listing();
  tallystats::BoardFigures figures = tallystats::readBoardFigures(
      platform::hostSystemCalls(), c.askedOn.year ? c.askedOn : c.date);
  EXPECT_EQ(dir.read("STATS.DAT"), afterRun);
  EXPECT_EQ(dir.listing(), listing);
  ASSERT_EQ(figures.monthShown, c.month >= 0);
  ASSERT_EQ(figures.yearToDateShown, c.yearToDate >= 0);
  EXPECT_EQ(figures.note.empty(), c.month >= 0 && c.yearToDate >= 0) << figures.note;
  for (int slot : {kDroppedSlot, board::k2400BpsSlot, board::kCallsSlot}) {
    if (c.month >= 0) {
      EXPECT_EQ(figures.shown.monthCount[slot], c.month) << slot;
    }
    if (c.yearToDate >= 0) {
      EXPECT_EQ(figures.shown.yearToDateCount[slot], c.yearToDate) << slot;
    }
  }
  // The file's own values stand beside them, whatever the day.
  board::StatTable stored = logtally::loadStatTable(platform::hostSystemCalls(), "STATS.DAT");
  EXPECT_EQ(figures.stored.monthCount, stored.monthCount);
  EXPECT_EQ(figures.stored.yearToDateCount, stored.yearToDateCount);
}

// Slot 25, the calls, is the 2400 bps slot alone here, so all three agree.
INSTANTIATE_TEST_SUITE_P(
    Days, ShownFigures,
    testing::Values(
        DayCase{"SavedOrdinaryDay", "D", {2026, 3, 5}, 3, 10, 5, 15},
        DayCase{"UnsavedOrdinaryDay", "M", {2026, 3, 5}, 0, 10, 2, 12},
        // Asked on the 1st before the day's run: the last run was the
        // day before's.
        DayCase{"SavedDayBeforeTheFirst", "D", {2026, 2, 28}, 3, 10, 5, 15, {2026, 3, 1}},
        DayCase{"UnsavedDayBeforeTheFirst", "M", {2026, 2, 28}, 0, 10, 2, 12, {2026, 3, 1}},
        DayCase{"UnsavedFirstOfMonth", "M", {2026, 3, 1}, 0, 10, 2, 12},
        DayCase{"SavedFirstOfMonth", "D", {2026, 3, 1}, 3, 10, -1, 15},
        DayCase{"UnsavedFirstOfJanuary", "M", {2026, 1, 1}, 0, 10, 2, -1},
        DayCase{"SavedFirstOfJanuary", "D", {2026, 1, 1}, 3, 10, -1, -1}),
    [](const testing::TestParamInfo<DayCase>& info) { return std::string(info.param.name); });

// --- Rejected files and the command line ------------------------------

tallystats::RunResult runIn(std::vector<std::string_view> args) {
  return tallystats::runTallystats(args, platform::hostSystemCalls(), {2026, 3, 5});
}

struct BadFile {
  const char* name;
  const char* saveMode;
  std::string stats;  // empty: no statistics file
  bool haveLog;
  bool needsTheBoard;   // only the board's reading meets it
  std::string message;  // what standard error says after "tallystats: "
};

class RejectedFiles : public testing::TestWithParam<BadFile> {};

TEST_P(RejectedFiles, NameTheFileLineAndReasonAndLeaveTheOutput) {
  const BadFile& c = GetParam();
  ScratchDirectory dir;
  dir.write("STATCFG.ZOV", config("Harbor", c.saveMode));
  if (!c.stats.empty()) dir.write("STATS.DAT", c.stats);
  if (c.haveLog) dir.write("ACTIVITY.LOG", kLog);
  dir.write("old.prom", "old metrics\n");
  for (std::vector<std::string_view> args :
       {std::vector<std::string_view>{"--format=prometheus", "--output", "old.prom"},
        std::vector<std::string_view>{"--stats", "STATS.DAT", "--format=json",
                                      "--output=old.prom"}}) {
    if (args[0] == "--stats" && c.needsTheBoard) continue;
    tallystats::RunResult result = runIn(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "tallystats: " + c.message + "\n");
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(dir.read("old.prom"), "old metrics\n");
  }
  EXPECT_EQ(dir.listing(), std::string(c.haveLog ? "ACTIVITY.LOG\n" : "") + "STATCFG.ZOV\n" +
                               (c.stats.empty() ? "" : "STATS.DAT\n") + "old.prom\n");
}

std::string withLine(int slot, const std::string& line) {
  std::string file = statsFile({});
  std::size_t start = static_cast<std::size_t>(slot - 1) * statsLine(0, 0).size();
  return file.replace(start, statsLine(0, 0).size(), line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedFiles,
    testing::Values(
        BadFile{"Missing", "D", "", true, false, "STATS.DAT: File not found"},
        BadFile{"SixtyNineLines", "D", statsFile({}).substr(0, 69 * 19), true, false,
                "STATS.DAT: line 70: Input past end of file"},
        BadFile{"Empty", "D", "\x1a", true, false, "STATS.DAT: line 1: Input past end of file"},
        BadFile{"SuffixNotAllowed", "D", withLine(12, " 1.5% 0\r\n"), true, false,
                "STATS.DAT: line 12: Type mismatch"},
        BadFile{"BeyondTheFloatRange", "D", withLine(40, " 0 1E+39\r\n"), true, false,
                "STATS.DAT: line 40: Overflow"},
        BadFile{"YearPlusMonthOverflows", "D", withLine(7, " 3E+38 3E+38\r\n"), true, false,
                "STATS.DAT: line 7: Overflow"},
        BadFile{"CallTotalOverflows", "M",
                " 3E+38 0\r\n 3E+38 0\r\n" + statsFile({}).substr(2 * 19), true, true,
                "STATS.DAT: line 25: Overflow"},
        BadFile{"MissingLog", "M", statsFile({}), false, true, "ACTIVITY.LOG: File not found"}),
    [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST(TallystatsCommandLine, RefusesWhatItDoesNotKnowWithStatusTwo) {
  ScratchDirectory dir;
  const std::vector<std::vector<std::string_view>> lines = {
      {"--frobnicate"},
      {"--format=xml"},
      {"--format"},
      {"--stats"},
      {"--stats", "A", "--stats", "B"},
      {"--stats", "STATS.DAT", "--format=prometheus"},
      {"STATS.DAT"},
  };
  for (const auto& line : lines) {
    tallystats::RunResult result = runIn(line);
    EXPECT_EQ(result.status, 2) << line[0];
    EXPECT_NE(result.errors.find("Try 'tallystats --help'."), std::string::npos);
    EXPECT_EQ(dir.listing(), "");
  }
  EXPECT_EQ(runIn({"--help"}).output.substr(0, 17), "Usage: tallystats");
  EXPECT_EQ(runIn({"--version"}).output.substr(0, 11), "tallystats ");
}

TEST(StatsFileAlone, GivesTheCopyOnlyWhereADSaveWroteMonths) {
  ScratchDirectory dir;
  dir.write("saved.dat", statsFile({{kDroppedSlot, {5, 10}}}));
  dir.write("rolled.dat", statsFile({{kDroppedSlot, {0, 15}}}));
  tallystats::BoardFigures saved =
      tallystats::readStatsFileFigures(platform::hostSystemCalls(), "saved.dat");
  EXPECT_TRUE(saved.monthShown && saved.yearToDateShown);
  EXPECT_EQ(saved.shown.monthCount[kDroppedSlot], 5);
  EXPECT_EQ(saved.shown.yearToDateCount[kDroppedSlot], 15);
  tallystats::BoardFigures rolled =
      tallystats::readStatsFileFigures(platform::hostSystemCalls(), "rolled.dat");
  EXPECT_FALSE(rolled.monthShown || rolled.yearToDateShown);
  EXPECT_FALSE(rolled.note.empty());
  std::string json = tallystats::formatFigures(rolled, tallystats::Format::Json, "");
  EXPECT_NE(json.find("\"key\": \"logoffs_dropped\", \"month\": null, \"year_to_date\": null, "
                      "\"stored_month\": 0, \"stored_year_to_date\": 15}"),
            std::string::npos);
}

std::size_t occurrences(const std::string& text, const std::string& pattern) {
  std::size_t n = 0;
  for (std::size_t at = text.find(pattern); at != std::string::npos;
       at = text.find(pattern, at + 1))
    ++n;
  return n;
}

// The page's name is the configuration's title in UTF-8, or --board, escaped
// in the head and the title alike; a figure that is absent has no bar and a
// dash in its table, and the note says why.
TEST(ChartPage, NamesTheBoardAndDrawsOnlyTheFiguresThereAre) {
  struct Case {
    const char* name;
    std::string stats;
    std::vector<std::string_view> arguments;
    std::string title;  // as the page writes it
    std::size_t monthBars, yearBars;
    std::string shown = "";  // in the page as well
  };
  // Bars in the charts: 24 hours, 7 weekdays, 6 speeds, 2 graphics modes, 2
  // kinds of connection, 3 log-on failures, 4 log-offs and 6 activities.
  const std::size_t bars = 24 + 7 + 6 + 2 + 2 + 3 + 4 + 6;
  std::string hugeDownloads;
  for (int slot = 1; slot <= board::kSlotCount; ++slot) {
    hugeDownloads += slot == 16                  ? " 3E+38 0\r\n"
                     : slot == kDroppedSlot      ? statsLine(5, 10)
                     : slot == board::kCallsSlot ? statsLine(1, 0)
                                                 : statsLine(0, 0);
  }
  const Case cases[] = {
      {"Board",
       statsFile({{kDroppedSlot, {5, 10}}}),
       {"--format=html"},
       "Caf\u00e9 &lt;b&gt; &amp; &quot;Co&quot;",
       bars,
       bars},
      {"Named",
       statsFile({{kDroppedSlot, {5, 10}}}),
       {"--format=html", "--board", "Quay & <i>"},
       "Quay &amp; &lt;i&gt;",
       bars,
       bars},
      // Far beyond any share's whole: one call, and downloads near the float
      // limit, whose share per call is written in the figures' form.
      {"HugeShares",
       hugeDownloads,
       {"--format=html"},
       "Caf\u00e9 &lt;b&gt; &amp; &quot;Co&quot;",
       bars,
       bars,
       "data-period=\"month\">3e+38</td><td>3e+38</td>"},
      {"FileAlone",
       statsFile({{kDroppedSlot, {0, 15}}}),
       {"--format=html", "--stats", "STATS.DAT"},
       "A board's figures",
       0,
       0},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    dir.write("STATCFG.ZOV", config("Caf\x82 <b> & \"Co\"", "D"));
    dir.write("STATS.DAT", c.stats);
    dir.write("ACTIVITY.LOG", "");
    tallystats::RunResult result = runIn(c.arguments);
    ASSERT_EQ(result.status, 0) << c.name << ": " << result.errors;
    const std::string& page = result.output;
    EXPECT_NE(page.find("<title>" + c.title + "</title>"), std::string::npos) << c.name;
    EXPECT_NE(page.find("<h1>" + c.title + "</h1>"), std::string::npos) << c.name;
    EXPECT_EQ(occurrences(page, "<rect class=\"bar month\""), c.monthBars) << c.name;
    EXPECT_EQ(occurrences(page, "<rect class=\"bar year\""), c.yearBars) << c.name;
    EXPECT_EQ(occurrences(page, "<rect class=\"track\""), c.monthBars + c.yearBars) << c.name;
    EXPECT_NE(page.find(c.shown), std::string::npos) << c.name;
    const bool absent = c.monthBars == 0;
    EXPECT_EQ(page.find("<p class=\"note\">Not shown: ") != std::string::npos, absent) << c.name;
    EXPECT_EQ(occurrences(page, "<td data-period=\"month\">\u2013</td>"), absent ? bars : 0)
        << c.name;
    // Slot 11's row: its figures in the table, the share of the log-offs.
    if (!absent) {
      EXPECT_NE(page.find("<tr data-slot=\"11\"><th scope=\"row\">Dropped</th><td "
                          "data-period=\"month\">5</td><td>100.0%</td><td "
                          "data-period=\"year_to_date\">15</td><td>100.0%</td></tr>"),
                std::string::npos)
          << c.name;
    }
  }
}

// --- A board with a history ---------------------------------------------

// Runs over a month end and a year end, among them runs on the 1st and on
// 1 January; after each, tallystats asked that day gives what the bulletin
// of the run showed, with either save rule, and no figure is absent.
TEST(ShownFiguresWithHistory, AreTheLastRunsBulletinOnTheFirstAndOnFirstOfJanuary) {
  const platform::CalendarDate days[] = {{2026, 11, 30}, {2026, 12, 1}, {2026, 12, 1},
                                         {2026, 12, 31}, {2027, 1, 1},  {2027, 1, 1}};
  for (const char* saveMode : {"D", "M"}) {
    SCOPED_TRACE(saveMode);
    ScratchDirectory dir;
    dir.write("STATCFG.ZOV", config("Harbor", saveMode));
    dir.write("STATS.DAT", statsFile({}));
    ASSERT_EQ(runIn({"--start-history"}).status, 0);
    ASSERT_EQ(dir.read("STATS.CSV"), board::historyHeader());
    long calls = 0;
    for (platform::CalendarDate day : days) {
      SCOPED_TRACE(textio::dateText(day));
      calls += 1;  // the log holds one call more each run
      dir.write("ACTIVITY.LOG", testing_support::callLines(calls));
      TestHost test(day);
      ASSERT_EQ(logtally::runLogtally(test.host), 0) << test.screen.reportBytes();
      testing_support::Pair bulletin = testing_support::bulletinCalls(dir.read("BULLETIN.BBS"));
      // Asked on the day of the run, and on the next: no file's time counts.
      for (platform::CalendarDate asked : {day, platform::CalendarDate{2027, 1, 2}}) {
        tallystats::BoardFigures figures =
            tallystats::readBoardFigures(platform::hostSystemCalls(), asked);
        ASSERT_TRUE(figures.monthShown && figures.yearToDateShown) << figures.note;
        EXPECT_EQ(figures.note, "");
        for (int slot : {3, board::kCallsSlot, 29}) {
          EXPECT_EQ(figures.shown.monthCount[slot], bulletin.month) << slot;
          EXPECT_EQ(figures.shown.yearToDateCount[slot], bulletin.yearToDate) << slot;
        }
      }
    }
  }
}

// The page of a board that keeps a history grows with it: nothing of the
// history before its first run, the calls per day from the first run on,
// and the months and their closing figures once a month is closed.
TEST(ChartPageWithHistory, ShowsWhatTheHistoryHolds) {
  ScratchDirectory dir;
  dir.write("STATCFG.ZOV", config("Harbor", "D"));
  dir.write("STATS.DAT", statsFile({}));
  ASSERT_EQ(runIn({"--start-history"}).status, 0);
  struct Step {
    platform::CalendarDate date;  // of the run before the page; {0} for none
    long calls;
    const char* head;  // what the head says of the history
    std::size_t dayBars, monthBars;
    const char* closingRow;  // a row of the closing figures, or null for no table
  };
  const Step steps[] = {
      {{0, 0, 0}, 0, "The history holds no complete run yet.", 0, 0, nullptr},
      {{2026, 11, 29},
       2,
       "Last complete run <time datetime=\"2026-11-29T12:00:00+00:00\">",
       1,
       0,
       nullptr},
      // Two days later, with none between: two day bars, and November closed
      // with the 1 December run's calls.
      {{2026, 12, 1},
       3,
       "Last closed month 2026-11",
       2,
       1,
       "<tr data-month=\"2026-11\"><th scope=\"row\">2026-11</th><td data-slot=\"25\">5</td>"},
  };
  for (const Step& step : steps) {
    if (step.date.year) {
      dir.write("ACTIVITY.LOG", testing_support::callLines(step.calls));
      TestHost test(step.date);
      ASSERT_EQ(logtally::runLogtally(test.host), 0) << test.screen.reportBytes();
    }
    tallystats::RunResult page = runIn({"--format=html"});
    ASSERT_EQ(page.status, 0) << page.errors;
    SCOPED_TRACE(step.head);
    EXPECT_NE(page.output.find(step.head), std::string::npos);
    EXPECT_EQ(occurrences(page.output, "<rect class=\"bar month\" data-day="), step.dayBars);
    EXPECT_EQ(occurrences(page.output, "<rect class=\"bar month\" data-month="), step.monthBars);
    EXPECT_EQ(page.output.find("<section id=\"closing\"") != std::string::npos,
              step.closingRow != nullptr);
    if (step.closingRow) {
      EXPECT_NE(page.output.find(step.closingRow), std::string::npos);
    }
  }
}

TEST(HistoryFile, AFileThatIsNotOneIsLeftAloneWithOneWarning) {
  ScratchDirectory dir;
  dir.write("STATCFG.ZOV", config("Harbor", "D"));
  dir.write("STATS.DAT", statsFile({{kDroppedSlot, {3, 10}}}));
  dir.write("ACTIVITY.LOG", kLog);
  const std::string sysops = "calls,notes\r\n3,mine\r\n";
  dir.write("stats.csv", sysops);  // found whatever its case
  TestHost test({2026, 3, 5});
  ASSERT_EQ(logtally::runLogtally(test.host), 0) << test.screen.reportBytes();
  ASSERT_EQ(test.warnings.size(), 1u);
  EXPECT_EQ(test.warnings[0],
            "logtally: STATS.CSV does not begin as a history: it is left alone, and no history "
            "is kept\n");
  EXPECT_EQ(dir.read("stats.csv"), sysops);
  // Saved as a board without a history saves: "D" on the 5th.
  EXPECT_EQ(dir.read("STATS.DAT"), statsFile({{kDroppedSlot, {5, 10}},
                                              {board::k2400BpsSlot, {2, 0}},
                                              {board::kCallsSlot, {2, 0}},
                                              {48, {1, 0}},
                                              {49, {1, 0}}}));
  tallystats::RunResult shown = runIn({"--format=csv"});
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(shown.errors.find("does not begin as a history"), std::string::npos) << shown.errors;
  EXPECT_EQ(runIn({"--start-history"}).status, 1);
  EXPECT_EQ(dir.read("stats.csv"), sysops);
  // The one file of that name, in its own case (Windows finds either).
  EXPECT_EQ(dir.listing().find("STATS.CSV"), std::string::npos) << dir.listing();
}

TEST(HistoryRows, SinceLimitsTheRowsAndTheTableClosesMonthByMonth) {
  ScratchDirectory dir;
  dir.write("STATCFG.ZOV", config("Harbor", "D"));
  dir.write("STATS.DAT", statsFile({}));
  ASSERT_EQ(runIn({"--start-history"}).status, 0);
  // 2, 3 and 4 calls: November closes at 2 (with the 1 December run's 3, 5),
  // December at 4, the year 2026 at 9.
  const std::pair<platform::CalendarDate, long> runs[] = {
      {{2026, 11, 30}, 2}, {{2026, 12, 1}, 3}, {{2027, 1, 4}, 4}};
  for (const auto& [day, calls] : runs) {
    dir.write("ACTIVITY.LOG", testing_support::callLines(calls));
    TestHost test(day);
    ASSERT_EQ(logtally::runLogtally(test.host), 0) << test.screen.reportBytes();
  }
  tallystats::RunResult all = runIn({"--history", "--format=csv"});
  ASSERT_EQ(all.status, 0) << all.errors;
  EXPECT_EQ(all.output, dir.read("STATS.CSV"));
  tallystats::RunResult since = runIn({"--history", "--format=csv", "--since", "2026-12-01"});
  EXPECT_EQ(since.output.find("11-30-2026"), std::string::npos);
  EXPECT_NE(since.output.find("12-01-2026,"), std::string::npos);
  EXPECT_EQ(runIn({"--history", "--format=csv", "--since=12-01-2026"}).output, since.output);

  tallystats::RunResult table = runIn({"--history"});
  std::istringstream lines(table.output);
  std::string header, line;
  std::getline(lines, header);
  EXPECT_NE(header.find("2026-11     2026-12   year 2026"), std::string::npos) << header;
  while (std::getline(lines, line) && line.find(" calls ") == std::string::npos) {
  }
  EXPECT_EQ(line.substr(line.size() - 36),
            std::string(11, ' ') + "5" + std::string(11, ' ') + "4" + std::string(11, ' ') + "9");
  tallystats::RunResult days = runIn({"--calls-per-day", "--format=csv"});
  EXPECT_EQ(days.output, "date,calls\r\n2026-11-30,2\r\n2026-12-01,3\r\n2027-01-04,4\r\n");
  for (std::vector<std::string_view> bad :
       {std::vector<std::string_view>{"--history", "--format=prometheus"},
        {"--calls-per-day", "--format=html"},
        {"--since", "2026-12-01"},
        {"--history", "--since", "2026-13-01"},
        {"--history", "--calls-per-day"}})
    EXPECT_EQ(runIn(bad).status, 2) << bad[0];
}

// The metrics of the service's end step: after a failed run the figures of
// the last complete run stand, taken from the metrics it left, never from a
// statistics file that is now broken; the run's families say how the last
// run ended.
TEST(LastRunMetrics, AFailedRunKeepsTheLastCompleteRunsFigures) {
  for (bool withHistory : {false, true}) {
    SCOPED_TRACE(withHistory ? "with a history" : "without a history");
    ScratchDirectory dir;
    dir.write("STATCFG.ZOV", config("Harbor", "D"));
    dir.write("STATS.DAT", statsFile({{kDroppedSlot, {3, 10}}}));
    dir.write("ACTIVITY.LOG", kLog);
    if (withHistory) {
      ASSERT_EQ(runIn({"--start-history"}).status, 0);
    }
    TestHost test({2026, 3, 5});
    ASSERT_EQ(logtally::runLogtally(test.host), 0) << test.screen.reportBytes();
    auto metrics = [&](const char* how, std::int64_t now) {
      std::vector<std::string_view> args{"--format=prometheus", how, "--output", "board.prom"};
      return tallystats::runTallystats(args, platform::hostSystemCalls(), {2026, 3, 5}, {}, now);
    };
    auto sample = [&](const std::string& name) {
      std::string file = dir.read("board.prom");
      std::size_t at = file.find("\n" + name + "{board=\"Harbor\"} ");
      if (at == std::string::npos) return std::string("absent");
      std::size_t value = file.find("} ", at) + 2;
      return file.substr(value, file.find('\n', value) - value);
    };
    const std::string dropped =
        "logtally_slot_month{slot=\"11\",key=\"logoffs_dropped\",board=\"Harbor\"} 5\n";

    ASSERT_EQ(metrics("--last-run=complete", 1000).status, 0);
    const std::string complete = dir.read("board.prom");
    EXPECT_NE(complete.find(dropped), std::string::npos);
    EXPECT_EQ(sample("logtally_last_run_success"), "1");
    EXPECT_EQ(sample("logtally_last_run_timestamp_seconds"), "1000");
    // With a history the time is its last run row's (the test host's noon).
    EXPECT_EQ(
        sample("logtally_last_complete_run_timestamp_seconds"),
        withHistory ? std::to_string(*board::unixSecondsOf("2026-03-05T12:00:00+00:00")) : "1000");
    const std::string lastComplete = sample("logtally_last_complete_run_timestamp_seconds");

    // The statistics file broken, the run failed: the figures stand.
    dir.write("STATS.DAT", statsFile({}).substr(0, 100));
    tallystats::RunResult failed = metrics("--last-run=failed", 2000);
    ASSERT_EQ(failed.status, 0) << failed.errors;
    EXPECT_NE(dir.read("board.prom").find(dropped), std::string::npos);
    EXPECT_EQ(sample("logtally_last_run_success"), "0");
    EXPECT_EQ(sample("logtally_last_run_timestamp_seconds"), "2000");
    EXPECT_EQ(sample("logtally_last_complete_run_timestamp_seconds"), lastComplete);
    std::string withoutRun = dir.read("board.prom");
    withoutRun = withoutRun.substr(0, withoutRun.find("# HELP logtally_last_run_success"));
    EXPECT_EQ(withoutRun, complete.substr(0, complete.find("# HELP logtally_last_run_success")));
    // A second failure changes nothing more but the time.
    ASSERT_EQ(metrics("--last-run=failed", 2500).status, 0);
    EXPECT_EQ(sample("logtally_last_run_success"), "0");
    EXPECT_EQ(sample("logtally_last_run_timestamp_seconds"), "2500");
    EXPECT_NE(dir.read("board.prom").find(dropped), std::string::npos);

    // Mended, the next complete run sets it back.
    dir.write("STATS.DAT", statsFile({{kDroppedSlot, {3, 10}}}));
    ASSERT_EQ(logtally::runLogtally(test.host), 0) << test.screen.reportBytes();
    ASSERT_EQ(metrics("--last-run=complete", 3000).status, 0);
    EXPECT_EQ(sample("logtally_last_run_success"), "1");
    EXPECT_EQ(sample("logtally_last_run_timestamp_seconds"), "3000");
  }
  // With no metrics before and a broken board, only how the run ended.
  ScratchDirectory dir;
  dir.write("STATCFG.ZOV", config("Harbor", "D"));
  std::vector<std::string_view> args{"--format=prometheus", "--last-run=failed", "--output",
                                     "board.prom"};
  tallystats::RunResult result =
      tallystats::runTallystats(args, platform::hostSystemCalls(), {2026, 3, 5}, {}, 4000);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.errors.find("STATS.DAT: File not found"), std::string::npos);
  EXPECT_EQ(dir.read("board.prom"),
            "# HELP logtally_last_run_success 1 when the board's last run was complete, 0 when it "
            "failed.\n# TYPE logtally_last_run_success gauge\nlogtally_last_run_success{board="
            "\"Harbor\"} 0\n# HELP logtally_last_run_timestamp_seconds When the board's last run, "
            "complete or failed, ended, in seconds since 1970-01-01 UTC.\n# TYPE "
            "logtally_last_run_timestamp_seconds gauge\nlogtally_last_run_timestamp_seconds{board="
            "\"Harbor\"} 4000\n");
  for (std::vector<std::string_view> bad :
       {std::vector<std::string_view>{"--last-run=failed"},
        {"--format=prometheus", "--last-run=maybe", "--output", "x"},
        {"--format=json", "--last-run=complete", "--output", "x"}})
    EXPECT_EQ(runIn(bad).status, 2) << bad[1];
}

TEST(MetricsBoardLabel, EscapesBackslashQuoteAndLineFeed) {
  EXPECT_EQ(tallystats::escapedLabelValue("A\"B\\C\nD"), "A\\\"B\\\\C\\nD");
  EXPECT_EQ(tallystats::isoUtcText(0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(tallystats::isoUtcText(951827696), "2000-02-29T12:34:56Z");
  EXPECT_EQ(tallystats::isoUtcText(-1), "1969-12-31T23:59:59Z");
  // Days since 1970 and back, across leap days, centuries and the epoch.
  const std::pair<platform::CalendarDate, std::int64_t> days[] = {
      {{1970, 1, 1}, 0},     {{1969, 12, 31}, -1},      {{2000, 2, 29}, 11016},
      {{2000, 3, 1}, 11017}, {{1900, 3, 1}, -25508},    {{2026, 12, 31}, 20818},
      {{2027, 1, 1}, 20819}, {{9999, 12, 31}, 2932896}, {{1, 1, 1}, -719162}};
  for (const auto& [date, day] : days) {
    EXPECT_EQ(tallystats::daysSinceEpoch(date), day) << day;
    platform::CalendarDate back = tallystats::dateOfDay(day);
    EXPECT_EQ(std::make_tuple(back.year, back.month, back.day),
              std::make_tuple(date.year, date.month, date.day))
        << day;
  }
}

}  // namespace
