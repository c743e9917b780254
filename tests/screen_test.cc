// The in-memory screen follows the PC console: a line end after a full
// 80-column line adds no empty row, a line end on row 25 scrolls, and report
// bytes move the cursor by CR and LF.
#include "platform/screen.h"

#include <gtest/gtest.h>

namespace {

using platform::ScreenModel;

TEST(ScreenModel, FullLineWrapsOnlyWhenAnotherCharacterFollows) {
  ScreenModel screen;
  screen.placeCursor(4, 1);
  screen.writeLine(std::string(80, 'a'));
  EXPECT_EQ(screen.cursorRow(), 5);
  EXPECT_EQ(screen.cursorColumn(), 1);
  screen.writeLine(std::string(81, 'b'));
  EXPECT_EQ(screen.rowText(5), std::string(80, 'b'));
  EXPECT_EQ(screen.rowText(6), "b" + std::string(79, ' '));
  EXPECT_EQ(screen.cursorRow(), 7);
}

TEST(ScreenModel, LineEndOnTheLastRowScrollsInTheCurrentColours) {
  ScreenModel screen;
  screen.writeLine("top");
  screen.setColors(14, 1);
  screen.placeCursor(25, 3);
  screen.writeLine("bottom");
  EXPECT_EQ(screen.rowText(1), std::string(80, ' '));  // "top" scrolled off
  EXPECT_EQ(screen.rowText(24).substr(0, 9), "  bottom ");
  EXPECT_EQ(screen.rowText(25), std::string(80, ' '));
  EXPECT_EQ(screen.cell(25, 1).background, 1);
  EXPECT_EQ(screen.cursorRow(), 25);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(ScreenModel, ReportMovesByCarriageReturnAndLineFeed) {
  ScreenModel screen;
  screen.placeCursor(10, 5);
  screen.writeReport("\r\nDisk full\r\nxy\rZ\nW");
  EXPECT_EQ(screen.rowText(11).substr(0, 10), "Disk full ");
  EXPECT_EQ(screen.rowText(12).substr(0, 3), "Zy ");
  // A lone LF keeps the column, as the DOS console does.
  EXPECT_EQ(screen.rowText(13).substr(0, 3), " W ");
  EXPECT_EQ(screen.cursorRow(), 13);
  EXPECT_EQ(screen.cursorColumn(), 3);
  EXPECT_EQ(screen.reportBytes(), "\r\nDisk full\r\nxy\rZ\nW");
}

}  // namespace
