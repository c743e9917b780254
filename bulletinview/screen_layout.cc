#include "bulletinview/screen_layout.h"

#include <algorithm>
#include <cstdint>

namespace bulletinview {
namespace {

constexpr int kColumns = platform::kScreenColumns;

struct Layout {
  explicit Layout(ScreenSink& sink) : sink(sink) {}

  ScreenSink& sink;
  ScreenRow row{};           // the row under the cursor
  bool rowDrawn = false;     // a character has been put on it
  bool drawn = false;        // a character has been put on the current screen
  std::size_t rowsLeft = 0;  // rows left on the current screen before its first drawing
  bool anyScreen = false;    // a screen has been handed on
  int column = 0;
  std::uint8_t foreground = platform::kLightGray;
  std::uint8_t background = platform::kBlack;
};

// Until the screen's first drawing its rows are only counted: a "@CLS@" then
// drops them with the screen.
void leaveRow(Layout& layout) {
  if (layout.drawn) {
    layout.sink.addRow(layout.row);
  } else {
    ++layout.rowsLeft;
  }
  layout.row = ScreenRow{};
  layout.rowDrawn = false;
}

void beginDrawing(Layout& layout) {
  layout.drawn = true;
  layout.sink.startScreen();
  for (; layout.rowsLeft > 0; --layout.rowsLeft) layout.sink.addRow(ScreenRow{});
}

void put(Layout& layout, std::uint8_t glyph) {
  if (!layout.drawn) beginDrawing(layout);
  layout.row[layout.column] = {glyph, layout.foreground, layout.background};
  layout.rowDrawn = true;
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
  layout.row = ScreenRow{};
  layout.rowDrawn = false;
  layout.drawn = false;
  layout.rowsLeft = 0;
  layout.column = 0;
}

// The screen is as tall as its last row that holds a character or that a
// line end left.
void endScreen(Layout& layout, bool endsWithPause) {
  if (!layout.drawn) beginDrawing(layout);
  if (layout.rowDrawn) layout.sink.addRow(layout.row);
  layout.sink.endScreen(endsWithPause);
  layout.anyScreen = true;
  startScreen(layout);
}

void layOutItem(Layout& layout, const DisplayItem& item, const Substitutions& substitutions) {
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
        endScreen(layout, false);
      } else {
        startScreen(layout);  // line ends before the first drawing vanish
      }
      break;
    case DisplayCode::Pause:
      putText(layout, kPausePrompt);
      endScreen(layout, true);
      break;
    case DisplayCode::Date:
      putText(layout, substitutions.date);
      break;
    case DisplayCode::BoardName:
      putText(layout, substitutions.boardName);
      break;
  }
}

void finishLayout(Layout& layout) {
  if (layout.drawn || !layout.anyScreen) endScreen(layout, false);
}

// Keeps every screen whole.
class ScreenCollector final : public ScreenSink {
 public:
  void startScreen() override { screens.emplace_back(); }
  void addRow(const ScreenRow& row) override { screens.back().rows.push_back(row); }
  void endScreen(bool endsWithPause) override { screens.back().endsWithPause = endsWithPause; }

  std::vector<Screen> screens;
};

}  // namespace

void layOutBulletin(std::string_view cp437, const Substitutions& substitutions, ScreenSink& sink) {
  Layout layout(sink);
  for (std::string_view rest = readableContent(cp437); !rest.empty();)
    layOutItem(layout, takeDisplayItem(rest), substitutions);
  finishLayout(layout);
}

std::vector<Screen> layOutScreens(const std::vector<DisplayItem>& items,
                                  const Substitutions& substitutions) {
  ScreenCollector collector;
  Layout layout(collector);
  for (const DisplayItem& item : items) layOutItem(layout, item, substitutions);
  finishLayout(layout);
  return std::move(collector.screens);
}

}  // namespace bulletinview
