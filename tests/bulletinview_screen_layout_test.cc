// Screens laid out from small display files, read back cell by cell: what the
// host would draw where, in which colours, and where one screen ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulletinview/screen_layout.h"
#include "platform/cp437.h"

namespace {

using bulletinview::Screen;
using platform::Cell;

std::vector<Screen> layOut(std::string_view text, std::string date = "03-12-2026",
                           std::string board = "BBS") {
  return bulletinview::layOutScreens(bulletinview::parseDisplayCodes(text), {date, board});
}

// Row text of a screen, columns counted from 1, trailing blanks kept.
std::string rowText(const Screen& screen, std::size_t row) {
  std::string text;
  for (const Cell& cell : screen.rows.at(row - 1)) text += static_cast<char>(cell.glyph);
  return text;
}

const Cell& cellAt(const Screen& screen, std::size_t row, std::size_t column) {
  return screen.rows.at(row - 1).at(column - 1);
}

TEST(ScreenLayout, ColourCodesChangeTheCellsThatFollowMidLine) {
  std::vector<Screen> screens = layOut("ab@1E@cd\r\n@4C@e");
  ASSERT_EQ(screens.size(), 1u);
  ASSERT_EQ(screens[0].rows.size(), 2u);
  EXPECT_EQ(cellAt(screens[0], 1, 1), (Cell{'a', 7, 0}));  // light gray on black to begin with
  EXPECT_EQ(cellAt(screens[0], 1, 2), (Cell{'b', 7, 0}));
  EXPECT_EQ(cellAt(screens[0], 1, 3), (Cell{'c', 14, 1}));
  EXPECT_EQ(cellAt(screens[0], 1, 4), (Cell{'d', 14, 1}));
  EXPECT_EQ(cellAt(screens[0], 1, 5), (Cell{' ', 7, 0}));  // never written
  // Colours carry over the line end.
  EXPECT_EQ(cellAt(screens[0], 2, 1), (Cell{'e', 12, 4}));
}

TEST(ScreenLayout, BarCellsAreHalfBlocksInTheBarColours) {
  std::vector<Screen> screens = layOut("@25@\xDF\xDF@05@\xDF@02@\xDC");
  ASSERT_EQ(screens.size(), 1u);
  // Magenta upper half over a green lower half, then month-only and
  // year-only cells on black.
  EXPECT_EQ(cellAt(screens[0], 1, 1), (Cell{223, 5, 2}));
  EXPECT_EQ(cellAt(screens[0], 1, 2), (Cell{223, 5, 2}));
  EXPECT_EQ(cellAt(screens[0], 1, 3), (Cell{223, 5, 0}));
  EXPECT_EQ(cellAt(screens[0], 1, 4), (Cell{220, 2, 0}));
}

TEST(ScreenLayout, LegendLineFillsSeventyEightColumns) {
  std::string legend = "@0B@\xD4" + std::string(21, '\xCD') +
                       "\xB5@05@ \xDF Current Month @02@\xDC Year To Date @0B@\xC6" +
                       std::string(21, '\xCD') + "\xBE\r\n";
  std::vector<Screen> screens = layOut(legend);
  ASSERT_EQ(screens[0].rows.size(), 1u);
  const Screen& s = screens[0];
  EXPECT_EQ(cellAt(s, 1, 1), (Cell{0xD4, 11, 0}));
  EXPECT_EQ(cellAt(s, 1, 22), (Cell{0xCD, 11, 0}));
  EXPECT_EQ(cellAt(s, 1, 23), (Cell{0xB5, 11, 0}));
  EXPECT_EQ(cellAt(s, 1, 25), (Cell{0xDF, 5, 0}));
  EXPECT_EQ(rowText(s, 1).substr(26, 13), "Current Month");  // columns 27 to 39
  EXPECT_EQ(cellAt(s, 1, 27).foreground, 5);
  EXPECT_EQ(cellAt(s, 1, 41), (Cell{0xDC, 2, 0}));
  EXPECT_EQ(rowText(s, 1).substr(42, 12), "Year To Date");  // columns 43 to 54
  EXPECT_EQ(cellAt(s, 1, 54).foreground, 2);
  EXPECT_EQ(cellAt(s, 1, 56), (Cell{0xC6, 11, 0}));
  EXPECT_EQ(cellAt(s, 1, 78), (Cell{0xBE, 11, 0}));
  EXPECT_EQ(cellAt(s, 1, 79), (Cell{' ', 7, 0}));
}

TEST(ScreenLayout, PauseEndsAScreenWithThePromptAndClsStartsTheNext) {
  std::string file =
      "@CLS@@0B@one\r\n@PAUSE@\r\n"
      "@CLS@two\r\n@PAUSE@\r\n"
      "@CLS@three\r\n";
  std::vector<Screen> screens = layOut(file);
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_TRUE(screens[0].endsWithPause);
  EXPECT_TRUE(screens[1].endsWithPause);
  EXPECT_FALSE(screens[2].endsWithPause);
  ASSERT_EQ(screens[0].rows.size(), 2u);
  EXPECT_EQ(rowText(screens[0], 1).substr(0, 4), "one ");
  // The prompt stands where the cursor was, in the colours of the moment.
  EXPECT_EQ(rowText(screens[0], 2).substr(0, 14), "Press any key ");
  EXPECT_EQ(cellAt(screens[0], 2, 1).foreground, 11);
  EXPECT_EQ(rowText(screens[1], 1).substr(0, 4), "two ");
  ASSERT_EQ(screens[2].rows.size(), 1u);
  EXPECT_EQ(rowText(screens[2], 1).substr(0, 6), "three ");
}

TEST(ScreenLayout, ScreenBoundariesWithoutDrawing) {
  // No CLS after a pause: the text goes on at the top of a new screen.
  std::vector<Screen> screens = layOut("a@PAUSE@b");
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(rowText(screens[0], 1).substr(0, 15), "aPress any key ");
  EXPECT_EQ(rowText(screens[1], 1).substr(0, 2), "b ");
  // CLS on a screen with nothing drawn does not start another one; line ends
  // left at the end of the file make no screen of their own.
  EXPECT_EQ(layOut("\r\n@CLS@@CLS@x@PAUSE@\r\n\r\n").size(), 1u);
  // An empty file is one empty screen.
  screens = layOut("");
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_TRUE(screens[0].rows.empty());
}

TEST(ScreenLayout, LongLinesWrapAsOnThePcConsole) {
  // 81 characters: the 81st goes to column 1 of row 2.
  std::vector<Screen> screens = layOut(std::string(80, 'x') + "y\r\nz");
  ASSERT_EQ(screens[0].rows.size(), 3u);
  EXPECT_EQ(rowText(screens[0], 1), std::string(80, 'x'));
  EXPECT_EQ(rowText(screens[0], 2).substr(0, 2), "y ");
  EXPECT_EQ(rowText(screens[0], 3).substr(0, 2), "z ");
  // Exactly 80: the cursor has wrapped already, so the CR LF leaves an empty row.
  screens = layOut(std::string(80, 'x') + "\r\nz");
  ASSERT_EQ(screens[0].rows.size(), 3u);
  EXPECT_EQ(rowText(screens[0], 2), std::string(80, ' '));
  EXPECT_EQ(rowText(screens[0], 3).substr(0, 2), "z ");
}

TEST(ScreenLayout, ControlCharactersMoveTheCursorOrShowAsGlyphs) {
  std::vector<Screen> screens = layOut("ab\rc\td\bE\a\x01\nf");
  ASSERT_EQ(screens[0].rows.size(), 2u);
  // CR back to column 1 ("c" over "a"), TAB blanks up to column 9 ("b" is
  // gone), BS one back ("E" over "d"), BEL nothing, 1 a glyph; LF down in the
  // same column.
  EXPECT_EQ(rowText(screens[0], 1).substr(0, 11), "c       E\x01 ");
  EXPECT_EQ(rowText(screens[0], 2).substr(9, 2), " f");
}

TEST(ScreenLayout, DateAndBoardNameAreSubstituted) {
  std::vector<Screen> screens =
      layOut("@0B@@BBS@@0E@ - @DATE@|", "12-31-1999", platform::cp437FromUtf8("Café <Ø>"));
  EXPECT_EQ(rowText(screens[0], 1).substr(0, 23), "Caf\x82 <?> - 12-31-1999| ");
  EXPECT_EQ(cellAt(screens[0], 1, 1).foreground, 11);
  EXPECT_EQ(cellAt(screens[0], 1, 12).foreground, 14);
}

// What a sink is told, in order: a screen's start, each row (its text without
// trailing blanks) and the screen's end.
class EventRecorder final : public bulletinview::ScreenSink {
 public:
  void startScreen() override { events.push_back("start"); }
  void addRow(const bulletinview::ScreenRow& row) override {
    std::string text;
    for (const Cell& cell : row) text += static_cast<char>(cell.glyph);
    events.push_back("row " + text.substr(0, text.find_last_not_of(' ') + 1));
  }
  void endScreen(bool endsWithPause) override {
    events.push_back(endsWithPause ? "end at pause" : "end");
  }
  std::vector<std::string> events;
};

TEST(ScreenLayout, SinkHearsOfAScreenOnlyOnceItIsSureToShow) {
  struct Case {
    std::string file;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      // Line ends after the last pause make no screen.
      {"a\r\nb@PAUSE@\r\n\r\n", {"start", "row a", "row bPress any key", "end at pause"}},
      // "@CLS@" drops the rows left before it; those before the first drawing
      // come after the screen's start.
      {"\r\n@CLS@\r\n\r\nx\r\n", {"start", "row ", "row ", "row x", "end"}},
      {"@0B@", {"start", "end"}},
      // Character 26 ends the content.
      {"x\x1Ay@PAUSE@", {"start", "row x", "end"}},
  };
  for (const Case& c : cases) {
    EventRecorder recorder;
    bulletinview::layOutBulletin(c.file, {"03-12-2026", "BBS"}, recorder);
    EXPECT_EQ(recorder.events, c.events) << c.file;
  }
}

}  // namespace
