// Inputs that are legal but odd keep working, in whole logtally runs on a
// scratch board: a log that is one line of more than 64 MiB, a log of
// nothing but the end-of-file mark, a statistics file with lines beyond the
// seventieth, a count that has reached 2^24, and configurations written in
// unusual but valid ways. Expected bytes are worked out from the rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logtally/run.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::dosLines;
using testing_support::ScratchDirectory;
using testing_support::TestHost;

// A statistics-file line from the two numbers' texts as writeNumber gives
// them: the month, blanks to the next 14-column zone, the year, CR LF.
std::string statsLine(const std::string& month, const std::string& yearToDate) {
  return month + std::string(14 - month.size() % 14, ' ') + yearToDate + "\r\n";
}
std::string statsLine(long month, long yearToDate) {
  return statsLine(" " + std::to_string(month) + " ", " " + std::to_string(yearToDate) + " ");
}

// Seventy lines, with the given lines in place of zeros.
std::string statsFile(const std::vector<std::pair<int, std::string>>& lines) {
  std::string file;
  for (int slot = 1; slot <= 70; ++slot) {
    std::string line = statsLine(0, 0);
    for (const auto& [number, text] : lines) {
      if (number == slot) line = text;
    }
    file += line;
  }
  return file;
}

const std::string kBoard =
    dosLines({"Harbor", "spare", "0", "STATS.DAT", "BULLETIN.BBS", "D", "ACTIVITY.LOG"});

// Every run is a saving one: the 5th of March with save mode "D".
int run(TestHost& test, std::string& report) {
  int status = logtally::runLogtally(test.host);
  report = test.screen.reportBytes();
  return status;
}

// The finished scan: 60 cells of character 178 and "100% ".
void expectFullBar(const TestHost& test) {
  EXPECT_EQ(test.screen.rowText(5).substr(4, 60), std::string(60, '\xB2'));
  EXPECT_EQ(test.screen.rowText(5).substr(67, 5), "100% ");
}

TEST(OddInput, LogOfOneLineOfMoreThan64MiB) {
  ScratchDirectory dir;
  dir.write("STATCFG.ZOV", kBoard);
  dir.write("STATS.DAT", statsFile({}));
  // The hour 07 starts the line (slot 42); "DROP" (slot 11) near the start,
  // "UPLOAD" (slot 24) and 45 minutes (slot 22, 45 / 60 = .75) at the end.
  std::string log = "07 [1] - DROP ";
  log += std::string(std::size_t{64} << 20, 'x');
  log += " UPLOAD Logged: 45 with\r\n";
  dir.write("ACTIVITY.LOG", log);
  log = std::string();

  TestHost test({2026, 3, 5});
  std::string report;
  ASSERT_EQ(run(test, report), 0) << report;
  EXPECT_EQ(dir.read("STATS.DAT"), statsFile({{11, statsLine(1, 0)},
                                              {22, statsLine(" .75 ", " 0 ")},
                                              {24, statsLine(1, 0)},
                                              {42, statsLine(1, 0)}}));
  expectFullBar(test);
}

TEST(OddInput, LogOfOnlyTheEndOfFileMarkCountsNothing) {
  ScratchDirectory dir;
  dir.write("STATCFG.ZOV", kBoard);
  std::string stats = statsFile({{11, statsLine(3, 10)}});
  dir.write("STATS.DAT", stats);
  dir.write("ACTIVITY.LOG", "\x1A");

  TestHost test({2026, 3, 5});
  std::string report;
  ASSERT_EQ(run(test, report), 0) << report;
  EXPECT_EQ(dir.read("STATS.DAT"), stats);
  expectFullBar(test);
}

TEST(OddInput, StatisticsFileOf75LinesLoadsSeventyAndIsSavedWithSeventy) {
  ScratchDirectory dir;
  dir.write("STATCFG.ZOV", kBoard);
  std::string seventy = statsFile({{1, statsLine(1, 2)}, {70, statsLine(7, 70)}});
  std::string extra;
  for (int line = 71; line <= 75; ++line) extra += statsLine(line, line);
  dir.write("STATS.DAT", seventy + extra);
  dir.write("ACTIVITY.LOG", "");

  TestHost test({2026, 3, 5});
  std::string report;
  ASSERT_EQ(run(test, report), 0) << report;
  // Slot 25 becomes the call total, 1 (slot 1).
  std::string expected =
      statsFile({{1, statsLine(1, 2)}, {25, statsLine(1, 0)}, {70, statsLine(7, 70)}});
  EXPECT_EQ(dir.read("STATS.DAT"), expected);
}

TEST(OddInput, CountOf2To24StaysWhenTheLogAddsOne) {
  ScratchDirectory dir;
  dir.write("STATCFG.ZOV", kBoard);
  dir.write("STATS.DAT", statsFile({{11, statsLine(16777216, 0)}}));
  dir.write("ACTIVITY.LOG", dosLines({"DROP"}));

  TestHost test({2026, 3, 5});
  std::string report;
  ASSERT_EQ(run(test, report), 0) << report;
  // 16777216 + 1 rounds back to 16777216 (ties to even). The bulletin shows
  // it in the five-column month field in the overflow form, and in the
  // eight columns of the year to date (month included) whole.
  std::string bulletin = dir.read("BULLETIN.BBS");
  EXPECT_NE(bulletin.find("Dropped  @0A@%16777216  @0D@  16777216 @0B@"), std::string::npos);
  // The file keeps seven digits of it; the text fills the first zone, so
  // a whole zone of blanks follows.
  EXPECT_EQ(dir.read("STATS.DAT"), statsFile({{11, statsLine(" 1.677722E+07 ", " 0 ")}}));
}

struct ConfigCase {
  const char* name;
  std::string configuration;
  std::string title;  // as the bulletin's title lines show it
};

class OddConfiguration : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(OddConfiguration, RunsAsTheUsualOne) {
  const ConfigCase& c = GetParam();
  ScratchDirectory dir;
  dir.write("STATCFG.ZOV", c.configuration);
  dir.write("STATS.DAT", statsFile({{11, statsLine(3, 10)}}));
  dir.write("ACTIVITY.LOG", dosLines({"14 [1] - DROP"}));

  TestHost test({2026, 3, 5});
  std::string report;
  ASSERT_EQ(run(test, report), 0) << report;
  // Saved ("D"): slot 11 gains the drop, slot 49 the call at 14:00.
  EXPECT_EQ(dir.read("STATS.DAT"), statsFile({{11, statsLine(4, 10)}, {49, statsLine(1, 0)}}));
  std::string bulletin = dir.read("BULLETIN.BBS");
  std::size_t titles = 0;
  for (std::size_t at = bulletin.find(c.title); at != std::string::npos;
       at = bulletin.find(c.title, at + 1))
    ++titles;
  EXPECT_EQ(titles, 3u) << "the title stands in the three title lines";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OddConfiguration,
    ::testing::Values(
        // Quoted fields keep their commas; blanks after the closing quote go.
        ConfigCase{"EveryFieldQuoted",
                   dosLines({"\"Har,bor\"", "\"spare, text\"", "\"0\"", "\"STATS.DAT\"  ",
                             "\"BULLETIN.BBS\"", "\"D\"", "\"ACTIVITY.LOG\""}),
                   "Har,bor"},
        ConfigCase{"EndOfFileMarkAfterTheLastLine", kBoard + "\x1A", "Harbor"},
        ConfigCase{"EndOfFileMarkEndsTheLastField",
                   dosLines({"Harbor", "spare", "0", "STATS.DAT", "BULLETIN.BBS", "D"}) +
                       "ACTIVITY.LOG\x1A" + "NOT.READ\r\n",
                   "Harbor"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
