// Lays a parsed bulletin out on screens as the host shows it on the PC text
// screen: 80 columns, the cursor wrapping to the next row as soon as a
// character lands in column 80 (so a line of exactly 80 characters and its
// CR LF leave an empty row, as on the PC console), CR back to column 1, LF one
// row down in the same column, TAB to the next multiple of 8, BS one column
// back; BEL shows nothing and every other control code is a glyph. Colours
// carry on across line ends and screens; the first screen starts light gray on
// black.
//
// "@CLS@" starts a new screen, unless nothing has been drawn on the current one
// yet. "@PAUSE@" draws the prompt at the cursor in the current colours and ends
// the screen; what follows goes on at the top of a fresh one. A screen is as
// tall as its last row that holds a character or that a line end left, so no
// row limit applies: a long screen is shown whole instead of scrolled.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "bulletinview/display_codes.h"
#include "platform/console.h"
#include "platform/screen.h"

namespace bulletinview {

inline constexpr std::string_view kPausePrompt = "Press any key";

using ScreenRow = std::array<platform::Cell, platform::kScreenColumns>;

struct Screen {
  std::vector<ScreenRow> rows;
  bool endsWithPause = false;
};

struct Substitutions {
  std::string date;       // "mm-dd-yyyy"
  std::string boardName;  // cp437
};

// Takes the screens as they are laid out. The cursor never goes back up, so
// a row is handed on as soon as the cursor has left it, and a bulletin of
// any length is laid out in the room of one row.
class ScreenSink {
 public:
  virtual ~ScreenSink() = default;
  // A screen begins: its first row follows. Called only once the screen is
  // sure to be shown, at its first drawing (or for an empty file).
  virtual void startScreen() = 0;
  virtual void addRow(const ScreenRow& row) = 0;
  virtual void endScreen(bool endsWithPause) = 0;
};

// The screens of a display file's content, parsed on the way. At least one
// screen, even for an empty file.
void layOutBulletin(std::string_view cp437, const Substitutions& substitutions, ScreenSink& sink);

// The same from parsed items, every screen kept.
std::vector<Screen> layOutScreens(const std::vector<DisplayItem>& items,
                                  const Substitutions& substitutions);

}  // namespace bulletinview
