// Terminal text of small screens: the glyph table, the PC-to-ANSI colour
// mapping, the escape sequences with colours and the bare text without.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulletinview/terminal_render.h"
#include "platform/cp437.h"
#include "platform/terminal.h"

namespace {

std::vector<bulletinview::Screen> layOut(std::string_view text) {
  return bulletinview::layOutScreens(bulletinview::parseDisplayCodes(text), {"03-12-2026", "BBS"});
}

TEST(Cp437, GlyphsOfTheBulletinsCharacters) {
  const std::vector<std::pair<int, std::string>> glyphs = {
      {179, "│"}, {205, "═"}, {213, "╒"}, {184, "╕"}, {209, "╤"},      {198, "╞"}, {181, "╡"},
      {212, "╘"}, {190, "╛"}, {207, "╧"}, {223, "▀"}, {220, "▄"},      {196, "─"}, {'A', "A"},
      {1, "☺"},   {127, "⌂"}, {130, "é"}, {0, " "},   {255, "\u00A0"},
  };
  for (const auto& [code, utf8] : glyphs) EXPECT_EQ(platform::cp437Glyph(code), utf8) << code;
}

TEST(Cp437, EveryPrintableCodeRoundTrips) {
  // A table entry typed twice, or wrongly, breaks the way back.
  for (int code = 32; code < 256; ++code) {
    std::string utf8(platform::cp437Glyph(static_cast<std::uint8_t>(code)));
    EXPECT_EQ(platform::cp437FromUtf8(utf8), std::string(1, static_cast<char>(code))) << code;
  }
  // Control characters and invalid UTF-8 never reach a display file.
  EXPECT_EQ(platform::cp437FromUtf8("a\r\n\x1b\xff☺€b"), "a??????b");
}

TEST(TerminalRender, PcColoursMapToAnsiBySwappingBlueAndRed) {
  // PC: bit 0 blue, bit 1 green, bit 2 red. ANSI: bit 0 red, bit 2 blue.
  const int expected[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(platform::ansiHue(pc), expected[pc & 7]) << pc;
}

TEST(TerminalRender, ColoursAreSetWhereTheyChangeAndResetAtTheRowEnd) {
  std::vector<bulletinview::Screen> screens = layOut("@1E@a@63@b@4C@c@25@\xDF\xDF");
  std::string expected =
      "\x1b[93;44ma"   // yellow on blue
      "\x1b[36;43mb"   // cyan on brown
      "\x1b[91;41mc"   // light red on red
      "\x1b[35;42m▀▀"  // magenta on green
      "\x1b[37;40m" +
      std::string(75, ' ') + "\x1b[0m\n";
  EXPECT_EQ(bulletinview::renderTerminalScreen(screens.at(0), true), expected);
}

TEST(TerminalRender, BrightBackgroundsUseTheBrightRange) {
  std::vector<bulletinview::Screen> screens = layOut("@9F@x@F0@y");
  std::string out = bulletinview::renderTerminalScreen(screens.at(0), true);
  EXPECT_EQ(out.substr(0, 20), "\x1b[97;104mx\x1b[30;107my");
}

TEST(TerminalRender, PlainTextHasNoEscapesAndNoTrailingBlanks) {
  std::vector<bulletinview::Screen> screens =
      layOut("@0B@\xD5\xCD\xCD\xB8   \r\n@0E@\xB3 <&> @25@\xDF\xB3\r\n\r\n@1F@   \r\nx");
  EXPECT_EQ(bulletinview::renderTerminalScreen(screens.at(0), false), "╒══╕\n│ <&> ▀│\n\n\nx\n");
}

}  // namespace
