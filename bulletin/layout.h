// The bulletin's layout: its pages and their lines, which lines stand in the
// frame and where the frame's columns are. The page writers check their row
// tables against it when they are compiled, and the tests read it.
#pragma once

#include <array>

namespace bulletin {

// Lines 1 to last of a page, counted from its first.
struct LineSpan {
  int first;
  int last;
};

struct PageLayout {
  int lines;
  // Those that stand in the frame: "│" or a corner at the first and the last
  // column of the frame.
  std::array<LineSpan, 2> boxed;
  // Those written from a template, one column wider than the frame: the
  // template's blank after the frame's right column.
  std::array<LineSpan, 4> templated;
  // "@PAUSE@" at the end of each screen but the page's last, "@CLS@" at the
  // start of each.
  std::array<int, 2> screenStarts;
  int pause;  // 0: none
};

inline constexpr int kFrameWidth = 78;
inline constexpr int kFrameLeftColumn = 1;
inline constexpr int kFrameRightColumn = kFrameWidth;
// The frame's middle, "╤" on the hour screen's top: after 38 double lines.
inline constexpr int kFrameMiddleColumn = 40;

// Page one: the summary, one screen.
inline constexpr PageLayout kSummaryPage{
    23, {{{2, 22}, {0, -1}}}, {{{4, 15}, {18, 21}, {0, -1}, {0, -1}}}, {{1, 0}}, 23};
// Page two: calls by weekday, graphics and speed; then by hour.
inline constexpr PageLayout kActivityPage{
    38, {{{2, 22}, {25, 38}}}, {{{4, 10}, {12, 14}, {16, 21}, {26, 37}}}, {{1, 24}}, 23};

inline constexpr int kBulletinLines = kSummaryPage.lines + kActivityPage.lines;

}  // namespace bulletin
