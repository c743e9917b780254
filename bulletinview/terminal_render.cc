#include "bulletinview/terminal_render.h"

#include "platform/cp437.h"
#include "platform/terminal.h"

namespace bulletinview {
namespace {

void appendColors(std::string& out, std::uint8_t foreground, std::uint8_t background) {
  out += "\x1b[";
  out += std::to_string(platform::ansiForeground(foreground));
  out += ';';
  out += std::to_string(platform::ansiBackground(background));
  out += 'm';
}

}  // namespace

void appendTerminalRow(std::string& out, const ScreenRow& row, bool colors) {
  std::size_t width = row.size();
  if (!colors) {
    while (width > 0 && platform::showsBlank(row[width - 1].glyph)) --width;
  }
  int shownForeground = -1;
  int shownBackground = -1;
  for (std::size_t column = 0; column < width; ++column) {
    const platform::Cell& cell = row[column];
    if (colors && (cell.foreground != shownForeground || cell.background != shownBackground)) {
      appendColors(out, cell.foreground, cell.background);
      shownForeground = cell.foreground;
      shownBackground = cell.background;
    }
    out += platform::cp437Glyph(cell.glyph);
  }
  // Reset before the line end, so that the terminal's new line is not
  // filled with the last background.
  if (colors) out += "\x1b[0m";
  out += '\n';
}

std::string renderTerminalScreen(const Screen& screen, bool colors) {
  std::string out;
  for (const ScreenRow& row : screen.rows) appendTerminalRow(out, row, colors);
  return out;
}

}  // namespace bulletinview
