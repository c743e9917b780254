// A screen as terminal text: UTF-8, one output line per screen row. With
// colours, every cell's PC colours are set with the 16-colour ANSI sequences
// (foreground 30-37 and 90-97, background 40-47 and 100-107), so the terminal's
// own palette decides the exact shades, and each row is drawn over all 80
// columns, black included, to show the screen as a block whatever the
// terminal's own background. Without colours, the rows lose their trailing
// blanks and nothing but text is written.
#pragma once

#include <cstdint>
#include <string>

#include "bulletinview/screen_layout.h"

namespace bulletinview {

// One row and its line end.
void appendTerminalRow(std::string& out, const ScreenRow& row, bool colors);

std::string renderTerminalScreen(const Screen& screen, bool colors);

}  // namespace bulletinview
