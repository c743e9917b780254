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
// distinct.bbs: 06-20-2026 (day 20), title "Quayside Exchange" ("Quayside").
//   Every slot 1 to 60, and the "2400-" row's sums of slots 1 and 2, holds a
//   month count and a year-to-date count unlike each other and unlike every
//   other slot's, and no two rows of page two draw the same figures, nor the
//   same figures with their counts changed places: a pair read the wrong way
//   round cannot pass. The calls, and the weekday, speed, hour and error
//   correction groups, total 1000 and 10000; graphics 900 and 9000.
//   Page one. Speed shares of 10000: 2249 -> 22, 2342 -> 23, 1962 -> 19,
//   1266 -> 12, 786 -> 7, 1395 -> 13. System use 157.25 of 480 hours: 32.76
//   -> 32; the hours written 157 and 1835. Failure total 600: 161 -> 26, 347
//   -> 57, 92 -> 15. Logoff total 10000: 81, 10, 3, 4. Per call of 1000 and
//   10000: minutes 157.25 x 60 / 1000 = 9.435 -> 9 and 1834.75 x 60 / 10000 =
//   11.01 -> 11; downloads 4321 -> 4, 52345 -> 5; uploads 1234 -> 1, 23456
//   -> 2; messages 2468 -> 2, 35791 -> 3.
//   Page two, wide bars of 66: Sun 194 and 1818 -> 18 %, m = 0.194, y =
//   0.1818: 12.0 -> 12 in common, excess 0.81 -> 0 upper; Mon 68 and 1450 ->
//   14 %, 4.49 -> 4, excess 5.08 -> 5 lower; Tue 169, 1372 -> 13 %, 9, 2
//   upper; Wed 180, 1111 -> 11 %, 7, 4 upper; Thr 225, 1555 -> 15 %, 10, 4
//   upper; Fri 60, 962 -> 9 %, 4, 2 lower; Sat 104, 1732 -> 17 %, 7, 4 lower.
//   ANSI 312 of 900 and 3132 of 9000 -> 34 %: 22.88 -> 23, excess 0.09 -> 0
//   lower; RIP 588, 5868 -> 65 %: 43.03 -> 43, excess 0.09 -> 0 upper. Error
//   correction 6263 of 10000: 62 %. "2400-" 151 and 4591 -> 45 %: 9.97 ->
//   10, excess 20.33 -> 20 lower; 9600 160, 1962 -> 19 %, 11, 2 lower; 14400
//   86, 1266 -> 12 %, 6, 2 lower; 19200 286, 786 -> 7 %, 5, 13 upper; 28800
//   317, 1395 -> 13 %, 9, 11 upper. Hour cells of 28, shares of 1000 and
//   10000: midnight 59 and 431 -> 4 %, m = 0.059, y = 0.0431: 1.21 -> 1 in
//   common, excess 0.44 -> 0 upper; 6 p.m. 79 and 290 -> 2 %: 0.81 -> 1,
//   excess 1.40 -> 1 upper; 5 a.m. 1 and 432 -> 4 %: 0.03 -> 0, excess 1.18
//   -> 1 lower; the others likewise from the counts below.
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

inline board::StatTable distinctCopy() {
  board::StatTable copy = copyOf({
      {1, 95, 2249},     {2, 56, 2342},         {3, 160, 1962},  {4, 86, 1266},
      {5, 286, 786},     {6, 317, 1395},        {7, 13, 161},    {8, 29, 347},
      {9, 7, 92},        {10, 811, 8123},       {11, 97, 1043},  {12, 31, 377},
      {13, 61, 457},     {14, 389, 4567},       {15, 143, 1729}, {16, 4321, 52345},
      {17, 2468, 35791}, {18, 19, 233},         {19, 77, 883},   {20, 11, 149},
      {21, 23, 271},     {22, 157.25, 1834.75}, {23, 41, 503},   {24, 1234, 23456},
      {25, 1000, 10000}, {26, 194, 1818},       {27, 68, 1450},  {28, 169, 1372},
      {29, 180, 1111},   {30, 225, 1555},       {31, 60, 962},   {32, 104, 1732},
      {33, 312, 3132},   {34, 588, 5868},       {59, 533, 6263}, {60, 467, 3737},
  });
  const float hourMonth[24] = {59, 27, 49, 6, 72, 1,  48, 20, 26, 46, 80, 10,
                               71, 55, 36, 9, 51, 15, 79, 82, 45, 14, 21, 78};
  const float hourYear[24] = {431, 367, 117, 282, 442, 432, 91,  275, 446, 284, 635, 237,
                              502, 306, 513, 340, 878, 604, 290, 114, 351, 531, 624, 908};
  for (int h = 0; h < 24; ++h) {
    copy.monthCount[35 + h] = hourMonth[h];
    copy.yearToDateCount[35 + h] = hourYear[h];
  }
  return copy;
}

inline std::vector<GoldenBulletin> goldenBulletins() {
  return {
      {"bulletins/ordinary.bbs", ordinaryCopy(), "Harbor Lights Online", {2026, 3, 2}, {}},
      {"bulletins/cleared.bbs", board::StatTable{}, "Zed", {2026, 1, 15}, {}},
      // Page two's lines 19 (14400) and 35 (9 p.m.).
      {"bulletins/first_of_month.bbs", firstOfMonthCopy(), "Lighthouse", {2026, 4, 1}, {42, 58}},
      {"bulletins/distinct.bbs", distinctCopy(), "Quayside Exchange", {2026, 6, 20}, {}},
  };
}

}  // namespace testing_support
