#include "viewer/screen_layout.h"

#include <algorithm>
#include <cstdint>

namespace viewer {
namespace {

constexpr int kColumns = platform::kScreenColumns;

struct Layout {
  std::vector<Screen> done;
  Screen screen;
  bool drawn = false;  // a character has been put on the current screen
  std::size_t height = 0;
  std::size_t row = 0;
  int column = 0;
  std::uint8_t foreground = platform::kLightGray;
  std::uint8_t background = platform::kBlack;
};

void leaveRow(Layout& layout) {
  layout.height = std::max(layout.height, layout.row + 1);
  ++layout.row;
}

void put(Layout& layout, std::uint8_t glyph) {
  if (layout.screen.rows.size() <= layout.row) layout.screen.rows.resize(layout.row + 1);
  layout.screen.rows[layout.row][layout.column] = {glyph, layout.foreground, layout.background};
  layout.drawn = true;
  layout.height = std::max(layout.height, layout.row + 1);
  if (++layout.column == kColumns) {
    layout.column = 0;
    leaveRow(layout);
  }
}

void putText(Layout& layout, std::string_view cp437) {
  for (char c : cp437) {
    auto code = static_cast<std::uint8_t>(c);
    switch (code) {
      case '\r':
        layout.column = 0;
        break;
      case '\n':
        leaveRow(layout);
        break;
      case '\t':
        do put(layout, ' ');
        while (layout.column % 8 != 0);
        break;
      case '\b':
        layout.column = std::max(layout.column - 1, 0);
        break;
      case '\a':
        break;
      default:
        put(layout, code);
    }
  }
}

void startScreen(Layout& layout) {
  layout.screen = Screen{};
  layout.drawn = false;
  layout.height = 0;
  layout.row = 0;
  layout.column = 0;
}

void endScreen(Layout& layout) {
  layout.screen.rows.resize(layout.height);
  layout.done.push_back(std::move(layout.screen));
  startScreen(layout);
}

}  // namespace

std::vector<Screen> layOutScreens(const std::vector<DisplayItem>& items,
                                  const Substitutions& substitutions) {
  Layout layout;
  for (const DisplayItem& item : items) {
    switch (item.code) {
      case DisplayCode::Text:
        putText(layout, item.text);
        break;
      case DisplayCode::Colors:
        layout.foreground = item.foreground;
        layout.background = item.background;
        break;
      case DisplayCode::ClearScreen:
        if (layout.drawn) {
          endScreen(layout);
        } else {
          startScreen(layout);  // line ends before the first drawing vanish
        }
        break;
      case DisplayCode::Pause:
        putText(layout, kPausePrompt);
        layout.screen.endsWithPause = true;
        endScreen(layout);
        break;
      case DisplayCode::Date:
        putText(layout, substitutions.date);
        break;
      case DisplayCode::BoardName:
        putText(layout, substitutions.boardName);
        break;
    }
  }
  if (layout.drawn || layout.done.empty()) endScreen(layout);
  return std::move(layout.done);
}

}  // namespace viewer
