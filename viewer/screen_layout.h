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

#include "platform/console.h"
#include "platform/screen.h"
#include "viewer/display_codes.h"

namespace viewer {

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

// At least one screen, even for an empty file.
std::vector<Screen> layOutScreens(const std::vector<DisplayItem>& items,
                                  const Substitutions& substitutions);

}  // namespace viewer
