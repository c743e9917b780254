// Page two of the bulletin: 38 lines on two screens, each a box 78 columns
// wide. The first shows calls by weekday, by graphics mode and by speed, each
// row with its share of the group's year to date and a wide bar, and the
// share of error-correcting connections; it ends in "@PAUSE@". The second
// shows calls by hour in two columns split at column 40. The page ends the
// bulletin file with its legend line.
#include "bulletin/activity_page.h"

#include <string>

#include "board/slots.h"
#include "bulletin/bulletin_text.h"
#include "bulletin/share_bars.h"
#include "textio/float_store.h"
#include "textio/template.h"
#include "textio/text_ops.h"

namespace bulletin {

using textio::Extended;
using textio::fillTemplate;

namespace {

struct BarRow {
  int slot;
  std::string_view templateText;
};

// clang-format off
constexpr BarRow kWeekdayRows[] = {
    {26, "@0B@\\\\@0E@  Sun @0D@##\\\\"}, {27, "@0B@\\\\@0E@  Mon @0D@##\\\\"},
    {28, "@0B@\\\\@0E@  Tue @0D@##\\\\"}, {29, "@0B@\\\\@0E@  Wed @0D@##\\\\"},
    {30, "@0B@\\\\@0E@  Thr @0D@##\\\\"}, {31, "@0B@\\\\@0E@  Fri @0D@##\\\\"},
    {32, "@0B@\\\\@0E@  Sat @0D@##\\\\"},
};
// clang-format on

// clang-format off
constexpr BarRow kGraphicsRows[] = {
    {33, "@0B@\\\\@0E@ ANSI @0D@##\\\\"},
    {34, "@0B@\\\\@0E@  RIP @0D@##\\\\"},
};
// clang-format on

// Slot 1 stands for every call up to 2400 bps once slot 2 is added into it.
// clang-format off
constexpr BarRow kSpeedRows[] = {
    {1, "@0B@\\\\@0E@ 2400-@0D@##\\\\"}, {3, "@0B@\\\\@0E@ 9600 @0D@##\\\\"},
    {4, "@0B@\\\\@0E@14400 @0D@##\\\\"}, {5, "@0B@\\\\@0E@19200 @0D@##\\\\"},
    {6, "@0B@\\\\@0E@28800 @0D@##\\\\"},
};
// clang-format on

struct HourRow {
  int leftSlot;
  std::string_view leftTemplate;
  int rightSlot;
  std::string_view rightTemplate;
};

// clang-format off
constexpr HourRow kHourRows[] = {
    {35, "@0B@\\\\@0E@Midnight ###\\\\", 47, "@0E@   Noon ###\\\\"},
    {36, "@0B@\\\\@0E@    1:00 ###\\\\", 48, "@0E@   1:00 ###\\\\"},
    {37, "@0B@\\\\@0E@    2:00 ###\\\\", 49, "@0E@   2:00 ###\\\\"},
    {38, "@0B@\\\\@0E@    3:00 ###\\\\", 50, "@0E@   3:00 ###\\\\"},
    {39, "@0B@\\\\@0E@    4:00 ###\\\\", 51, "@0E@   4:00 ###\\\\"},
    {40, "@0B@\\\\@0E@    5:00 ###\\\\", 52, "@0E@   5:00 ###\\\\"},
    {41, "@0B@\\\\@0E@    6:00 ###\\\\", 53, "@0E@   6:00 ###\\\\"},
    {42, "@0B@\\\\@0E@    7:00 ###\\\\", 54, "@0E@   7:00 ###\\\\"},
    {43, "@0B@\\\\@0E@    8:00 ###\\\\", 55, "@0E@   8:00 ###\\\\"},
    {44, "@0B@\\\\@0E@    9:00 ###\\\\", 56, "@0E@   9:00 ###\\\\"},
    {45, "@0B@\\\\@0E@   10:00 ###\\\\", 57, "@0E@  10:00 ###\\\\"},
    {46, "@0B@\\\\@0E@   11:00 ###\\\\", 58, "@0E@  11:00 ###\\\\"},
};
// clang-format on

// A group's two totals, formed from the copy just before its first line.
// writeShareBar may replace an empty one by kEmptyTotal, which then stays
// for the group's later rows.
struct GroupTotals {
  float month;
  float yearToDate;
};

GroupTotals groupTotals(const StatTable& copy, int first, int last) {
  return {slotSum(copy.monthCount, first, last), slotSum(copy.yearToDateCount, first, last)};
}

// The percentage divisor is passed on its own: the weekdays divide by their
// year-to-date total as writeShareBar leaves it, the graphics and speeds by
// a divisor that is never replaced.
void writeBarRow(textio::TextWriter& writer, const StatTable& copy, const BarRow& row,
                 float percentageDivisor, GroupTotals& totals) {
  float month = copy.monthCount[row.slot];
  float year = copy.yearToDateCount[row.slot];
  fillTemplate(writer, row.templateText,
               {kVerticalBar, wholePercentage(year, percentageDivisor), std::string_view("%")},
               false);
  writeShareBar(writer, month, year, totals.month, totals.yearToDate);
}

void writeHourCell(textio::TextWriter& writer, const StatTable& copy, int slot,
                   std::string_view templateText, bool withLeadingBar, const GroupTotals& totals) {
  float month = copy.monthCount[slot];
  float year = copy.yearToDateCount[slot];
  float percentage = wholePercentage(year, totals.yearToDate);
  if (withLeadingBar) {
    fillTemplate(writer, templateText, {kVerticalBar, percentage, std::string_view("%")}, false);
  } else {
    fillTemplate(writer, templateText, {percentage, std::string_view("%")}, false);
  }
  writeHourBar(writer, month, year, totals.month, totals.yearToDate);
}

// Read with it, a bar's "@25@" cells are the month and the year, "@05@" the
// month alone and "@02@" the year alone.
void writeLegendLine(textio::TextWriter& writer) {
  std::string rule = textio::repeatCharacter(21, kDoubleLine);
  writer.writeText("@0B@\xD4" + rule + "\xB5" + "@05@ \xDF" + " Current Month @02@\xDC" +
                   " Year To Date @0B@\xC6" + rule + "\xBE");
  writer.endLine();
}

// clang-format off
constexpr std::string_view kTitleText = "@CLS@@0B@@BBS@@0E@ Ravendolquist v1.0 ";
constexpr std::string_view kWeekdayHeadText = "@0F@ Activity by Day:                                                     @0B@      ";
constexpr std::string_view kGraphicsHeadTemplate = "@0B@\\\\@0F@\\                                                                         \\@0B@\\\\";
constexpr std::string_view kErrorCorrectionTemplate = "@0A@                     ###\\\\ Use Error Correcting Modems   @0B@\\\\";
// clang-format on

}  // namespace

void writeActivityPage(textio::TextWriter& writer, StatTable& copy, const textio::Config& config) {
  const std::string bar(kVerticalBar);

  writeTitleLine(writer, kTitleText, config);
  writeFrameLine(writer, '\xD5', kDoubleLine, '\xB8');
  GroupTotals weekdays = groupTotals(copy, board::kFirstWeekdaySlot, board::kLastWeekdaySlot);
  writer.writeText("@0B@" + bar + std::string(kWeekdayHeadText) + bar);
  writer.endLine();
  for (const BarRow& row : kWeekdayRows) {
    writeBarRow(writer, copy, row, weekdays.yearToDate, weekdays);
  }
  writeDividerLine(writer);

  GroupTotals graphics = groupTotals(copy, board::kAnsiSlot, board::kRipSlot);
  float graphicsDivisor = graphics.yearToDate;
  fillTemplate(writer, kGraphicsHeadTemplate,
               {kVerticalBar, std::string_view("Graphics Used:"), kVerticalBar}, true);
  for (const BarRow& row : kGraphicsRows) {
    writeBarRow(writer, copy, row, graphicsDivisor, graphics);
  }
  writeDividerLine(writer);

  GroupTotals speeds = groupTotals(copy, board::kFirstSpeedSlot, board::kLastSpeedSlot);
  float speedDivisor = speeds.yearToDate;
  const auto& year = copy.yearToDateCount;
  const float corrected = year[board::kErrorCorrectionSlot];
  Extended correctedOrNot = Extended(corrected) + Extended(year[board::kNoErrorCorrectionSlot]);
  float correctedShare = textio::storeFloat(
      textio::floorValue(quotientOrZero(corrected, correctedOrNot) * Extended(100.0f)));
  writer.writeText("@0B@" + bar + "@0F@ Baud Rates:       ");
  fillTemplate(writer, kErrorCorrectionTemplate,
               {correctedShare, std::string_view("%"), kVerticalBar}, true);
  // The totals above hold slots 1 and 2 once each; from here on slot 1
  // holds both for the "2400-" row.
  constexpr int kUpTo2400 = board::kFirstSpeedSlot;
  constexpr int k2400 = board::k2400BpsSlot;
  copy.monthCount[kUpTo2400] =
      textio::storeFloat(Extended(copy.monthCount[kUpTo2400]) + copy.monthCount[k2400]);
  copy.yearToDateCount[kUpTo2400] =
      textio::storeFloat(Extended(copy.yearToDateCount[kUpTo2400]) + copy.yearToDateCount[k2400]);
  for (const BarRow& row : kSpeedRows) {
    writeBarRow(writer, copy, row, speedDivisor, speeds);
  }
  writeLegendLine(writer);
  writer.writeText("@PAUSE@");
  writer.endLine();

  writeTitleLine(writer, kTitleText, config);
  writeFrameLine(writer, '\xD5', '\xD1', '\xB8');
  GroupTotals hours = groupTotals(copy, board::kFirstHourSlot, board::kLastHourSlot);
  for (const HourRow& row : kHourRows) {
    writeHourCell(writer, copy, row.leftSlot, row.leftTemplate, true, hours);
    writeHourCell(writer, copy, row.rightSlot, row.rightTemplate, false, hours);
    writer.endLine();
  }
  writeLegendLine(writer);
}

}  // namespace bulletin
