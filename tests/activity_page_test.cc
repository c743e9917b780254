// Whole bulletins (page one and page two as one file) against golden files
// (tests/support/golden_bulletins.h tells how they were worked out), their layout,
// and the rows of page two that combine or change slots.
#include "bulletin/activity_page.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/bulletins.h"
#include "tests/support/golden_bulletins.h"
#include "tests/support/stat_tables.h"

namespace {

using testing_support::bulletinOf;
using testing_support::configTitled;
using testing_support::copyOf;
using testing_support::GoldenBulletin;
using testing_support::goldenBulletins;
using testing_support::linesOf;
using testing_support::readDataFile;
using testing_support::visibleText;

TEST(Bulletin, MatchesTheGoldenFiles) {
  for (const GoldenBulletin& b : goldenBulletins()) {
    std::string written = bulletinOf(b.copy, configTitled(b.title), b.today);
    testing_support::expectSameBytes(written, readDataFile(b.goldenFile), b.goldenFile);
  }
}

// Page one is file lines 1 to 23, page two 24 to 61.
bool isTemplatedLine(int fileLine) {
  if (fileLine <= 23)
    return (fileLine >= 4 && fileLine <= 15) || (fileLine >= 18 && fileLine <= 21);
  int n = fileLine - 23;
  return (n >= 4 && n <= 10) || (n >= 12 && n <= 14) || (n >= 16 && n <= 21) ||
         (n >= 26 && n <= 37);
}

bool isBoxedLine(int fileLine) {
  if (fileLine <= 23) return fileLine >= 2 && fileLine <= 22;
  int n = fileLine - 23;
  return (n >= 2 && n <= 22) || (n >= 25 && n <= 38);
}

TEST(Bulletin, LinesAreFramedAtSeventyEightColumns) {
  for (const GoldenBulletin& b : goldenBulletins()) {
    std::string written = bulletinOf(b.copy, configTitled(b.title), b.today);
    std::vector<std::string> lines = linesOf(written);
    ASSERT_EQ(lines.size(), 61u) << b.goldenFile;
    EXPECT_EQ(written.substr(written.size() - 2), "\r\n");
    EXPECT_EQ(std::count(written.begin(), written.end(), '\r'), 61) << b.goldenFile;
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 61) << b.goldenFile;
    EXPECT_EQ(lines[22], "@PAUSE@");
    EXPECT_EQ(lines[45], "@PAUSE@");
    EXPECT_EQ(lines[23].substr(0, 5), "@CLS@");
    EXPECT_EQ(lines[46].substr(0, 5), "@CLS@");
    for (int fileLine = 1; fileLine <= 61; ++fileLine) {
      if (!isBoxedLine(fileLine) || b.widerLines.count(fileLine)) continue;
      std::string visible = visibleText(lines[fileLine - 1]);
      std::size_t width = isTemplatedLine(fileLine) ? 79 : 78;
      ASSERT_EQ(visible.size(), width) << b.goldenFile << " line " << fileLine;
      // │ ╒ ╞ ╘ on the left, │ ╕ ╡ ╛ on the right.
      EXPECT_NE(std::string("\xB3\xD5\xC6\xD4").find(visible[0]), std::string::npos)
          << b.goldenFile << " line " << fileLine;
      EXPECT_NE(std::string("\xB3\xB8\xB5\xBE").find(visible[77]), std::string::npos)
          << b.goldenFile << " line " << fileLine;
    }
  }
}

TEST(ActivityPage, SlowSpeedsShareTheFirstSpeedRow) {
  // 2400- stands for 3 + 2 and 30 + 20; 9600 holds as many. The totals hold
  // slots 1 and 2 once each, 10 and 100, so both rows show 50 % and equal
  // shares of 1/2: 33 cells in common.
  board::StatTable copy = copyOf({{1, 3, 30}, {2, 2, 20}, {3, 5, 50}});
  std::string bytes;
  textio::TextWriter writer = textio::memoryWriter(bytes);
  bulletin::writeActivityPage(writer, copy, configTitled("Harbor"));
  writer.close();

  std::string halfBar =
      " @25@" + std::string(33, '\xDF') + "@05@" + std::string(72 - 41, ' ') + "@0B@\xB3 ";
  std::vector<std::string> lines = linesOf(bytes);
  ASSERT_EQ(lines.size(), 38u);
  EXPECT_EQ(lines[16], "@0B@\xB3 @0E@ 2400-@0D@50% " + halfBar);
  EXPECT_EQ(lines[17], "@0B@\xB3 @0E@ 9600 @0D@50% " + halfBar);

  board::StatTable expected = copyOf({{1, 5, 50}, {2, 2, 20}, {3, 5, 50}});
  EXPECT_TRUE(testing_support::sameTable(copy, expected));
}

TEST(ActivityPage, PercentagesAreFlooredAfterTheExtendedProduct) {
  // Sunday against a weekday total of 100, the midnight hour against an
  // hour total of 100, error correction against 100 connections.
  const std::pair<float, const char*> cases[] = {{53, "52"}, {59, "58"}, {29, "29"}};
  for (const auto& [count, shown] : cases) {
    float rest = 100 - count;
    board::StatTable copy = copyOf({{26, 0, count},
                                    {27, 0, rest},
                                    {35, 0, count},
                                    {36, 0, rest},
                                    {59, 0, count},
                                    {60, 0, rest}});
    std::string bytes;
    textio::TextWriter writer = textio::memoryWriter(bytes);
    bulletin::writeActivityPage(writer, copy, configTitled("Harbor"));
    writer.close();
    std::vector<std::string> lines = linesOf(bytes);
    ASSERT_EQ(lines.size(), 38u);
    EXPECT_EQ(visibleText(lines[3]).substr(8, 3), std::string(shown) + "%") << count;
    EXPECT_EQ(visibleText(lines[15]).substr(41, 4), " " + std::string(shown) + "%") << count;
    EXPECT_EQ(visibleText(lines[25]).substr(11, 4), " " + std::string(shown) + "%") << count;
  }
}

}  // namespace
