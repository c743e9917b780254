// Page one of the bulletin: 23 lines, a box 78 columns wide split at column
// 40. Left panel: calls by speed, log-on failures, log-offs, each with its
// month count, year-to-date count and share of its block's year to date.
// Right panel: the activity counters, the system use and the averages per
// call. Column counts leave the host's display codes ("@0B@", "@CLS@", ...)
// out; each templated line ends with a blank after its last "│" (column 79).
#include "bulletin/summary_page.h"

#include <string>

#include "board/slots.h"
#include "bulletin/bulletin_text.h"
#include "textio/float_store.h"
#include "textio/number_reading.h"
#include "textio/template.h"
#include "textio/text_ops.h"

namespace bulletin {

using textio::Extended;
using textio::fillTemplate;
using textio::floorValue;

namespace {

struct CountRow {
  int leftSlot;
  int rightSlot;
  std::string_view templateText;
};

// clang-format off
constexpr CountRow kSpeedRows[] = {
    {1, 15, "@0B@\\\\@0E@up to 1200  @0A@ #####  @0D@  ######## @0B@ ###\\\\\\\\@0E@Doors Entered    @0A@  ###### @0D@#########@0B@ \\\\"},
    {2, 16, "@0B@\\\\@0E@      2400  @0A@ #####  @0D@  ######## @0B@ ###\\\\\\\\@0E@Downloads        @0A@  ###### @0D@#########@0B@ \\\\"},
    {3, 17, "@0B@\\\\@0E@      9600  @0A@ #####  @0D@  ######## @0B@ ###\\\\\\\\@0E@Messages         @0A@  ###### @0D@#########@0B@ \\\\"},
    {4, 18, "@0B@\\\\@0E@    14,400  @0A@ #####  @0D@  ######## @0B@ ###\\\\\\\\@0E@New Users        @0A@  ###### @0D@#########@0B@ \\\\"},
    {5, 19, "@0B@\\\\@0E@    19,200  @0A@ #####  @0D@  ######## @0B@ ###\\\\\\\\@0E@Newsletter Read  @0A@  ###### @0D@#########@0B@ \\\\"},
    {6, 20, "@0B@\\\\@0E@    28,800+ @0A@ #####  @0D@  ######## @0B@ ###\\\\\\\\@0E@Questionare Answr@0A@  ###### @0D@#########@0B@ \\\\"},
};
// clang-format on

// The label of the bad-names row takes the 13 columns that "    Password "
// and " Birth/Phone " take above it.
// clang-format off
constexpr CountRow kFailureRows[] = {
    {7, 23, "@0B@\\\\@0E@    Password @0A@#####  @0D@  ######## @0B@ ###\\\\\\\\@0E@Tomcat           @0A@  ###### @0D@#########@0B@ \\\\"},
    {8, 24, "@0B@\\\\@0E@ Birth/Phone @0A@#####  @0D@  ######## @0B@ ###\\\\\\\\@0E@Uploads          @0A@  ###### @0D@#########@0B@ \\\\"},
    {9, 25, "@0B@\\\\@0E@BADNAMES.LST @0A@#####  @0D@  ######## @0B@ ###\\\\\\\\@0E@Calls            @0A@  ###### @0D@#########@0B@ \\\\"},
};
// clang-format on

// Each logoff row carries an average per call on its right: the averaged
// slot divided by the calls, hours turned into minutes first.
struct LogoffRow {
  int slot;
  int averagedSlot;
  bool hoursToMinutes;
  std::string_view templateText;
};

// clang-format off
constexpr LogoffRow kLogoffRows[] = {
    {10, 22, true, "@0B@\\\\@0E@     Normal  @0A@#####  @0D@  ######## @0B@ ###\\\\\\\\@0E@Time On (Min)    @0A@   ##### @0D@#########@0B@ \\\\"},
    {11, 16, false, "@0B@\\\\@0E@    Dropped  @0A@#####  @0D@  ######## @0B@ ###\\\\\\\\@0E@Downloads        @0A@   ##### @0D@#########@0B@ \\\\"},
    {12, 24, false, "@0B@\\\\@0E@   Exceeded  @0A@#####  @0D@  ######## @0B@ ###\\\\\\\\@0E@Uploads          @0A@   ##### @0D@#########@0B@ \\\\"},
    {13, 17, false, "@0B@\\\\@0E@No Activity  @0A@#####  @0D@  ######## @0B@ ###\\\\\\\\@0E@Messages         @0A@   ##### @0D@#########@0B@ \\\\"},
};
// clang-format on

// clang-format off
constexpr std::string_view kColumnHeadTemplate = "@0B@\\\\@0E@             Month    \\      \\   \\\\ @0B@ \\\\@0E@Bulletins Read  @0A@   ###### @0D@#########@0B@ \\\\";
// Its first field takes the 40-character end of the speed block.
constexpr std::string_view kSpeedBlockEndTemplate = "@0B@\\                                      \\@0E@ SysOp Paged  @0A@      ###### @0D@#########@0B@ \\\\";
constexpr std::string_view kFailureHeadTemplate = "@0B@\\\\@0F@Logon Failure:                       @0B@\\\\@0E@System Use @0B@ ###\\\\@0A@  ###### @0D@#########@0B@ \\\\";
// clang-format on

// A block total that is not greater than 0 gives way to kEmptyTotal.
float blockTotal(const StatTable& copy, int first, int last) {
  float total = slotSum(copy.yearToDateCount, first, last);
  return total > 0 ? total : kEmptyTotal;
}

// One row of a left-panel block with two counts in its right panel.
void writeCountRow(textio::TextWriter& writer, const StatTable& copy, const CountRow& row,
                   float blockTotal) {
  const auto& month = copy.monthCount;
  const auto& year = copy.yearToDateCount;
  int k = row.leftSlot;
  int r = row.rightSlot;
  fillTemplate(writer, row.templateText,
               {kVerticalBar, month[k], year[k], wholePercentage(year[k], blockTotal),
                std::string_view("%"), kVerticalBar, month[r], year[r], kVerticalBar},
               true);
}

// An average per call: the single quotient, or for the minutes on line the
// product of the hours and 60 first.
float perCallAverage(float count, float calls, bool hoursToMinutes) {
  Extended dividend = hoursToMinutes ? Extended(count) * Extended(60.0f) : Extended(count);
  return textio::storeFloat(floorValue(quotientOrZero(dividend, calls)));
}

// Use of the system this month in per cent of the hours so far: the day of
// the month comes from the date text, as the statistics save reads it.
double systemUse(float monthHours, platform::CalendarDate today) {
  double day = textio::readNumberText(textio::substring(textio::dateText(today), 4, 2));
  Extended hoursSoFar = Extended(day) * Extended(24.0);
  return static_cast<double>(floorValue(quotientOrZero(monthHours, hoursSoFar) * Extended(100.0)));
}

}  // namespace

void writeSummaryPage(textio::TextWriter& writer, const StatTable& copy,
                      const textio::Config& config, platform::CalendarDate today) {
  const auto& month = copy.monthCount;
  const auto& year = copy.yearToDateCount;
  const std::string bar(kVerticalBar);

  writeTitleLine(writer, "@CLS@@0B@@BBS@@0E@ Ravendolquist v1.0  ", config);
  writeFrameLine(writer, '\xD5', '\xD1', '\xB8');
  writer.writeText("@0B@" + bar + "@0F@ Calls:  @0E@      This                 @0B@  " + bar +
                   "@0F@ Current Month:                      @0B@" + bar);
  writer.endLine();
  fillTemplate(writer, kColumnHeadTemplate,
               {kVerticalBar, std::string_view("  Y-T-D"), std::string_view("%"), kVerticalBar,
                month[board::kBulletinsReadSlot], year[board::kBulletinsReadSlot], kVerticalBar},
               true);

  // No stand-in for an empty speed total: its shares divide by 0 and give 0.
  float speedTotal = slotSum(year, board::kFirstSpeedSlot, board::kLastSpeedSlot);
  for (const CountRow& row : kSpeedRows) writeCountRow(writer, copy, row, speedTotal);

  std::string speedBlockEnd = "\xC6";  // appended to: see writeFrameLine
  speedBlockEnd += textio::repeatCharacter(38, kDoubleLine);
  speedBlockEnd += "\xB5";
  fillTemplate(writer, kSpeedBlockEndTemplate,
               {std::string_view(speedBlockEnd), month[board::kSysopPagedSlot],
                year[board::kSysopPagedSlot], kVerticalBar},
               true);
  fillTemplate(writer, kFailureHeadTemplate,
               {kVerticalBar, kVerticalBar, systemUse(month[board::kHoursOnLineSlot], today),
                std::string_view("%"), month[board::kHoursOnLineSlot],
                year[board::kHoursOnLineSlot], kVerticalBar},
               true);

  float failureTotal =
      blockTotal(copy, board::kFirstLogonFailureSlot, board::kLastLogonFailureSlot);
  for (const CountRow& row : kFailureRows) writeCountRow(writer, copy, row, failureTotal);

  writeDividerLine(writer);

  float logoffTotal = blockTotal(copy, board::kFirstLogoffSlot, board::kLastLogoffSlot);
  writer.writeText("@0B@" + bar + "@0F@ Logoff:                     @0B@         " + bar +
                   "@0F@ Average Call:@0B@                       " + bar);
  writer.endLine();
  for (const LogoffRow& row : kLogoffRows) {
    int k = row.slot;
    int a = row.averagedSlot;
    fillTemplate(
        writer, row.templateText,
        {kVerticalBar, month[k], year[k], wholePercentage(year[k], logoffTotal),
         std::string_view("%"), kVerticalBar,
         perCallAverage(month[a], month[board::kCallsSlot], row.hoursToMinutes),
         perCallAverage(year[a], year[board::kCallsSlot], row.hoursToMinutes), kVerticalBar},
        true);
  }

  writeFrameLine(writer, '\xD4', '\xCF', '\xBE');
  writer.writeText("@PAUSE@");
  writer.endLine();
}

}  // namespace bulletin
