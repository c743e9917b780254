// The progress screen drawn into an in-memory screen and checked cell by
// cell: glyph, foreground and background. The expected screens are painted
// here from the layout of rows, columns and colours, not taken from a run.
#include "logtally/progress_display.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace {

using logtally::ProgressDisplay;
using platform::Cell;
using platform::ScreenModel;

constexpr char kHorizontal = '\xC4';
constexpr char kVertical = '\xB3';
constexpr char kEmptyCell = '\xB0';
constexpr char kFullCell = '\xB2';

struct ExpectedScreen {
  std::array<std::array<Cell, platform::kScreenColumns>, platform::kScreenRows> cells{};

  void paint(int row, int column, const std::string& text, std::uint8_t foreground) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      cells[row - 1][column - 1 + i] =
          Cell{static_cast<std::uint8_t>(text[i]), foreground, platform::kBlack};
    }
  }
};

ExpectedScreen startScreen() {
  const std::string rule(60, kHorizontal);
  const std::string sides = kVertical + std::string(60, ' ') + kVertical;
  ExpectedScreen e;
  e.paint(1, 1, "TALLIVOX by Zarvoquint ", platform::kLightCyan);
  e.paint(2, 1, std::string(80, kHorizontal), platform::kLightCyan);
  e.paint(3, 5, " % of Completion", platform::kYellow);
  for (int top : {4, 8}) {
    e.paint(top, 4, "\xDA" + rule + "\xBF", platform::kLightCyan);
    e.paint(top + 1, 4, sides, platform::kLightCyan);
    e.paint(top + 2, 4, "\xC0" + rule + "\xD9", platform::kLightCyan);
  }
  e.paint(5, 5, std::string(60, kEmptyCell), platform::kLightMagenta);
  e.paint(7, 5, " Program Status:", platform::kYellow);
  e.paint(9, 5, "Scanning: ACTIVITY.001", platform::kYellow);
  return e;
}

void expectScreen(const ScreenModel& screen, const ExpectedScreen& expected) {
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    for (int column = 1; column <= platform::kScreenColumns; ++column) {
      const Cell& got = screen.cell(row, column);
      const Cell& want = expected.cells[row - 1][column - 1];
      EXPECT_EQ(got, want) << "row " << row << " column " << column << ": glyph " << int(got.glyph)
                           << " colours " << int(got.foreground) << "/" << int(got.background)
                           << ", want glyph " << int(want.glyph) << " colours "
                           << int(want.foreground) << "/" << int(want.background);
    }
  }
}

// Records the message lines and counts every write.
class RecordingScreen : public ScreenModel {
 public:
  void writeLine(std::string_view text, platform::LineKind kind) override {
    ++writes;
    if (kind == platform::LineKind::Message) messages.emplace_back(text);
    ScreenModel::writeLine(text, kind);
  }
  int writes = 0;
  std::vector<std::string> messages;
};

TEST(StartScreen, DrawsEveryCellOfTheLayout) {
  RecordingScreen screen;
  ProgressDisplay display{screen};
  logtally::showStartScreen(display);
  expectScreen(screen, startScreen());
  EXPECT_EQ(screen.messages,
            (std::vector<std::string>{"TALLIVOX by Zarvoquint ", "Scanning: ACTIVITY.001"}));
  EXPECT_EQ(screen.cursorRow(), 10);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_EQ(screen.foreground(), platform::kYellow);
}

struct BarCase {
  const char* name;
  std::uint64_t bytesRead;
  std::uint64_t totalLength;
  int fullCells;
  std::string percent;  // columns 68 to 72
};
void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

class Bar : public ::testing::TestWithParam<BarCase> {};

TEST_P(Bar, ShowsCellsAndPercentage) {
  const BarCase& c = GetParam();
  ScreenModel screen;
  ProgressDisplay display{screen};
  logtally::showStartScreen(display);
  logtally::updateProgress(display, c.bytesRead, c.totalLength);

  ExpectedScreen expected = startScreen();
  expected.paint(5, 5, std::string(c.fullCells, kFullCell), platform::kLightGreen);
  expected.paint(5, 68, c.percent, platform::kYellow);
  expectScreen(screen, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Bar,
    ::testing::Values(BarCase{"Nothing", 0, 1000, 0, "  0% "},
                      BarCase{"AllButOne", 999, 1000, 59, " 99% "},
                      BarCase{"All", 1000, 1000, 60, "100% "},
                      // 53 / 100 rounds below .53 in extended: 52, and 31.8 cells give 31.
                      BarCase{"ExtendedQuotient", 53, 100, 31, " 52% "},
                      BarCase{"EmptyLogIsComplete", 0, 0, 60, "100% "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgressFraction, StaysExactBeyondFloatRange) {
  struct Case {
    std::uint64_t bytesRead, totalLength;
    int scale, expected;
  };
  // Above 2^24 a 32-bit float cannot tell 99,999,999 from 100,000,000 and
  // would show the scan complete a byte early.
  const Case cases[] = {
      {53, 100, 100, 52},
      {99'999'999, 100'000'000, 100, 99},
      {99'999'999, 100'000'000, 60, 59},
      {100'000'000, 100'000'000, 60, 60},
      {(1ull << 40) + 1, (1ull << 41) + 2, 100, 50},
      {(1ull << 62) - 1, 1ull << 62, 100, 99},
      {0, 0, 100, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(logtally::progressFraction(c.bytesRead, c.totalLength, c.scale), c.expected)
        << c.bytesRead << " of " << c.totalLength << " scaled by " << c.scale;
  }
}

TEST(UpdateProgress, WritesOnlyWhenBarOrPercentageChanges) {
  RecordingScreen screen;
  ProgressDisplay display{screen};
  logtally::showStartScreen(display);

  auto writesFor = [&](std::uint64_t bytesRead) {
    int before = screen.writes;
    logtally::updateProgress(display, bytesRead, 1000);
    return screen.writes - before;
  };
  EXPECT_EQ(writesFor(500), 2);  // 30 cells, 50 %
  EXPECT_EQ(writesFor(500), 0);
  EXPECT_EQ(writesFor(509), 0);  // still 30 cells and 50 %
  EXPECT_EQ(writesFor(510), 2);  // 51 %

  ExpectedScreen expected = startScreen();
  expected.paint(5, 5, std::string(30, kFullCell), platform::kLightGreen);
  expected.paint(5, 68, " 51% ", platform::kYellow);
  expectScreen(screen, expected);

  // A fresh start screen has an empty bar again, so the same figures redraw.
  logtally::showStartScreen(display);
  EXPECT_EQ(writesFor(510), 2);
  EXPECT_EQ(screen.rowText(5), "   \xB3" + std::string(30, kFullCell) +
                                   std::string(30, kEmptyCell) + "\xB3   51% " +
                                   std::string(8, ' '));
}

TEST(ShowStatus, EachTextCoversTheOneBefore) {
  ScreenModel screen;
  ProgressDisplay display{screen};
  logtally::showStartScreen(display);
  const std::string texts[] = {"Now Generating Bulletin", "Updating Stats.....             ",
                               "Saving Monthly Statistic Data    ",
                               "Tallivox Complete, Returning to BBS"};
  for (const std::string& text : texts) {
    logtally::showStatus(display, text);
    ExpectedScreen expected = startScreen();
    expected.paint(9, 5, std::string(60, ' '), platform::kLightCyan);
    // Every text is longer than the one before; what lies to its right is
    // the frame's inside, in the frame's colour.
    expected.paint(9, 5, text, platform::kYellow);
    expectScreen(screen, expected);
    EXPECT_EQ(screen.cursorRow(), 10);
    EXPECT_EQ(screen.cursorColumn(), 1);
  }
}

}  // namespace
