// The golden bulletins: the bulletin copies, titles and dates from which the
// files in tests/data/bulletins/ come, for the tests of the bulletin pages
// and for whole runs that must write them.
//
// The golden files in tests/data/bulletins/ were worked out from the rules
// of the bulletin, not taken from this program: the figures below, with the
// literal lines and templates of both pages, give every byte of them.
//
// ordinary.bbs: 03-02-2026 (day 2), title "Harbor Lights Online" ("Harbor L").
//   Page one. Line 4: Bulletins Read 5 and 105. Speed total 200: 30, 20, 50,
//   60, 25, 15 give 15, 10, 25, 30, 12 (12.5), 7 (7.5). Line 12: 12 hours of
//   48 give 25; the hours 12 and 75.5 (written 76). Failure total 100: 53
//   gives 52 (0.53 x 100 is 52.99... in extended precision), 40, 7. Logoff
//   total 200: 160, 15, 5, 20 give 80, 7, 2, 10. Per call of 32 and 200:
//   minutes 12 x 60 / 32 = 22.5 -> 22 and 75.5 x 60 / 200 = 22.65 -> 22;
//   downloads 70 -> 2, 610 -> 3; uploads 9 -> 0, 64 -> 0; messages 40 -> 1,
//   230 -> 1.
//   Page two, weekdays of 32 and 200: Sun 30 -> 15 %, m = 5/32, y = 0.15:
//   9.9 -> 10 cells in common, excess 0.41 -> 0; Mon 25 -> 12 %, m = y =
//   0.125: 8.25 -> 8; Wed 29 -> 14 %, m = 3/32, y = 0.145: 6.19 -> 6, excess
//   3.38 -> 3 lower; Sat 30 -> 15 %, m = 2/32: 4.13 -> 4, excess 5.78 -> 5
//   lower. Graphics of 170: ANSI 150 -> 88 %, RIP 20 -> 11 %. Error
//   correction 120 of 200: 60 %. "2400-" 5 and 50 of 32 and 200: 25 %, 10.31
//   -> 10, excess 6.19 -> 6 lower (if slots 1 and 2 counted twice in the
//   totals it would show 20 %). 14400 60 -> 30 %, m = 9/32, y = 0.3: 18.56
//   -> 19, excess 1.24 -> 1 lower. Hours of 32 and 200: midnight 1 and 2 ->
//   1 %, m = 1/32, y = 0.01: 0.28 -> 0, excess 0.595 -> 1 upper; 11 p.m. 0
//   and 7 -> 3 %, excess 0.98 -> 1 lower.
// cleared.bbs: 01-15-2026, title "Zed". Every count 0, so every divisor is
//   0: every share, average and the system use show 0, every bar is only
//   "@25@@05@" (equal shares of 0).
// first_of_month.bbs: 04-01-2026 (day 1), title "Lighthouse" ("Lighthou").
//   Page one: 2.5 hours of 24 -> 10 %; 2.5 x 60 / 10 = 15 and 9 x 60 / 40 =
//   13.5 -> 13 minutes per call; 14,400 holds every call: 100 %; failures of
//   4: 3 -> 75, 1 -> 25; logoffs of 40: 35 -> 87, 5 -> 12.
//   Page two: no weekday month count yet, so the month total becomes
//   0.000001 at Sunday's bar: Sun 10 of 40 -> 25 %, "@25@@02@" and 16 lower
//   (16.5 floored); Mon 6 -> 15 %, 9.9 -> 9 lower. ANSI 8 of 10 and 30 of 40
//   -> 75 %: 49.5 -> 50 in common, excess 3.3 -> 3 upper; RIP 2 and 10 -> 25
//   %: 13.2 -> 13, excess 3 lower. Error correction 30 of 40: 75 %. 14400
//   holds every call: "%100", "@25@", 66 upper, "@05@" cut to 72 characters,
//   ending "@0". 9 p.m. holds every call: 100 %, "@25@" and 27 upper (31 of
//   36 characters).
#pragma once

#include <set>
#include <vector>

#include "logtally/table_steps.h"
#include "platform/system_date.h"
#include "tests/support/bulletins.h"

namespace testing_support {

struct GoldenBulletin {
  const char* goldenFile;
  board::StatTable copy;
  const char* title;
  platform::CalendarDate today;
  // File lines whose bar is cut or whose number overflows its field.
  std::set<int> widerLines;
};

inline board::StatTable ordinaryCopy() {
  board::StatTable copy = copyOf({
      {1, 3, 30},    {2, 2, 20},   {3, 6, 50},    {4, 9, 60},     {5, 4, 25},    {6, 8, 15},
      {7, 1, 53},    {8, 2, 40},   {9, 0, 7},     {10, 25, 160},  {11, 5, 15},   {12, 1, 5},
      {13, 1, 20},   {14, 5, 105}, {15, 7, 48},   {16, 70, 610},  {17, 40, 230}, {18, 2, 19},
      {19, 3, 33},   {20, 1, 6},   {21, 4, 27},   {22, 12, 75.5}, {23, 3, 31},   {24, 9, 64},
      {25, 32, 200}, {26, 5, 30},  {27, 4, 25},   {28, 6, 28},    {29, 3, 29},   {30, 7, 31},
      {31, 5, 27},   {32, 2, 30},  {33, 24, 150}, {34, 3, 20},    {59, 20, 120}, {60, 12, 80},
  });
  const float hourMonth[24] = {1, 0, 0, 0, 0, 0, 0, 1, 2, 3, 2, 1,
                               2, 1, 1, 2, 3, 2, 3, 4, 2, 1, 1, 0};
  const float hourYear[24] = {2, 1, 0,  0,  0,  1,  3,  6,  9,  11, 12, 10,
                              8, 9, 10, 11, 12, 13, 15, 19, 18, 13, 10, 7};
  for (int h = 0; h < 24; ++h) {
    copy.monthCount[35 + h] = hourMonth[h];
    copy.yearToDateCount[35 + h] = hourYear[h];
  }
  return copy;
}

inline board::StatTable firstOfMonthCopy() {
  return copyOf({
      {4, 10, 40}, {7, 0, 3},    {8, 1, 1},    {10, 8, 35}, {11, 2, 5},   {14, 3, 21},
      {15, 2, 9},  {16, 6, 30},  {17, 4, 18},  {18, 1, 4},  {19, 1, 5},   {20, 0, 2},
      {21, 1, 3},  {22, 2.5, 9}, {23, 1, 4},   {24, 2, 11}, {25, 10, 40}, {26, 0, 10},
      {27, 0, 6},  {28, 0, 5},   {29, 0, 4},   {30, 0, 6},  {31, 0, 5},   {32, 0, 4},
      {33, 8, 30}, {34, 2, 10},  {56, 10, 40}, {59, 8, 30}, {60, 2, 10},
  });
}

inline std::vector<GoldenBulletin> goldenBulletins() {
  return {
      {"bulletins/ordinary.bbs", ordinaryCopy(), "Harbor Lights Online", {2026, 3, 2}, {}},
      {"bulletins/cleared.bbs", board::StatTable{}, "Zed", {2026, 1, 15}, {}},
      // Page two's lines 19 (14400) and 35 (9 p.m.).
      {"bulletins/first_of_month.bbs", firstOfMonthCopy(), "Lighthouse", {2026, 4, 1}, {42, 58}},
  };
}

}  // namespace testing_support
