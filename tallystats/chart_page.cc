/*
 * Builds one HTML page of charts from a board's figures. Slot counts or history rows are first put
 * into a Chart, a neutral form with an optional value for each row and series, and appendChart
 * turns that into an SVG drawing and a table. sharesOf stands between the two: bar lengths,
 * tooltips and share cells come from its result, which is indexed by the same row and series as
 * the Chart. The append functions add to a single string, so the order of the calls is the order
 * on the page.
 */
#include "tallystats/chart_page.h"

#include <array>
#include <map>
#include <optional>
#include <vector>

#include "board/figure_text.h"
#include "board/slots.h"
#include "platform/cp437.h"
#include "tallystats/formats.h"
#include "tallystats/history.h"
#include "textio/extended.h"
#include "textio/html_text.h"

namespace tallystats {

namespace {

using textio::escapeHtml;
using textio::Extended;

// --- What a chart holds ----------------------------------------------------

enum class Layout { Rows, Columns };

// What a figure's share is taken of.
enum class Whole { ChartSum, Calls };

// The position of a series in Chart::series is also its index in ChartRow::values, in Chart::calls
// and in the inner vectors of Shares::of. The views must point at text that outlives the chart;
// the constants below use string literals.
struct Series {
  std::string_view name;       // the table's column heading
  std::string_view className;  // the bars' colour
  std::string_view period;     // data-period of the bars
};

// The class name needs matching rules in kStyle, for the bar and for the value text; without one a
// bar falls back to SVG's default black. The period only goes into the data-period attributes.
constexpr Series kMonthSeries{"Month", "month", "month"};
constexpr Series kYearSeries{"Year to date", "year", "year_to_date"};

// values needs one entry for each series of its chart, in the same order, because sharesOf and the
// drawing functions index it directly. An absent figure is not the same as 0: it gets no bar and a
// dash in the table, while 0 gets an empty track and takes part in the sum. dataName and dataValue
// are written into attributes as they stand, so they have to be plain text such as slot numbers or
// ISO dates.
struct ChartRow {
  std::string label;            // the table's row heading; the label beside a row's bars
  std::string axisLabel;        // under a column's bars; empty for none
  bool minorAxisLabel = false;  // left out on a narrow screen
  std::string dataName;         // the attribute that names the row: data-slot ...
  std::string dataValue;
  std::vector<std::optional<float>> values;  // one per series; none: absent
};

// The id becomes the section's HTML id and the stem of the -heading and -title ids that
// aria-labelledby points to, so it must be unique on the page. calls is read only where whole is
// Calls and then needs an entry for each series; other charts may leave it empty. overTime comes
// last and has a default, so an initialiser may stop before it.
struct Chart {
  std::string id;
  std::string heading;
  std::string description;  // the SVG's <title>
  std::string rowHeading;
  Layout layout = Layout::Rows;
  Whole whole = Whole::ChartSum;
  std::vector<Series> series;
  std::vector<std::optional<float>> calls;  // per series, for Whole::Calls
  std::vector<ChartRow> rows;
  // A series over time: the table has no shares, and only the rows that
  // have a figure.
  bool overTime = false;
};

// --- The charts of the month and the year to date ----------------------------

struct SlotRow {
  // Used as a direct index into monthCount and yearToDateCount, so it must be a slot that those
  // hold. It is also written out as the data-slot attribute.
  int slot;
  std::string_view label;
};

// The fixed part of a chart, without figures; slotChart copies the texts and looks the figures up.
// With Whole::ChartSum the listed rows alone make up the whole, so adding or removing a row
// changes the share of the others.
struct SlotChart {
  std::string_view id;
  std::string_view heading;
  std::string_view description;
  std::string_view rowHeading;
  Whole whole;
  std::vector<SlotRow> rows;
};

// The order of this list is the order of the charts on the page. Only the activity chart is taken
// per call: its rows count unlike things, and one call can add to several of them, so their sum
// would be no useful whole.
const std::vector<SlotChart>& slotCharts() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<SlotChart> charts{
      {"weekdays",
       "Calls by weekday",
       "each weekday's share of the calls, month and year to date",
       "Weekday",
       Whole::ChartSum,
       {{board::kFirstWeekdaySlot, "Sunday"},
        {board::kFirstWeekdaySlot + 1, "Monday"},
        {board::kFirstWeekdaySlot + 2, "Tuesday"},
        {board::kFirstWeekdaySlot + 3, "Wednesday"},
        {board::kFirstWeekdaySlot + 4, "Thursday"},
        {board::kFirstWeekdaySlot + 5, "Friday"},
        {board::kLastWeekdaySlot, "Saturday"}}},
      {"speeds",
       "Calls by connection speed",
       "each connection speed's share of the calls, month and year to date",
       "Speed",
       Whole::ChartSum,
       {{board::kFirstSpeedSlot, "Up to 1200 bps"},
        {board::k2400BpsSlot, "2400 bps"},
        {board::k2400BpsSlot + 1, "9600 bps"},
        {board::k2400BpsSlot + 2, "14400 bps"},
        {board::k2400BpsSlot + 3, "19200 bps"},
        {board::kLastSpeedSlot, "28800 bps"}}},
      {"graphics",
       "Graphics modes",
       "the share of callers in each graphics mode, month and year to date",
       "Mode",
       Whole::ChartSum,
       {{board::kAnsiSlot, "ANSI"}, {board::kRipSlot, "RIP"}}},
      {"error-correction",
       "Error-correcting connections",
       "the share of connections with and without error correction, month and year to date",
       "Connections",
       Whole::ChartSum,
       {{board::kErrorCorrectionSlot, "With"}, {board::kNoErrorCorrectionSlot, "Without"}}},
      {"logon-failures",
       "Log-on failures",
       "each kind's share of the failed log-ons, month and year to date",
       "Failure",
       Whole::ChartSum,
       {{board::kFirstLogonFailureSlot, "Password"},
        {board::kFirstLogonFailureSlot + 1, "Birth date/phone"},
        {board::kLastLogonFailureSlot, "Bad name"}}},
      {"logoffs",
       "Log-off kinds",
       "each kind's share of the log-offs, month and year to date",
       "Log-off",
       Whole::ChartSum,
       {{board::kFirstLogoffSlot, "Normal"},
        {board::kFirstLogoffSlot + 1, "Dropped"},
        {board::kFirstLogoffSlot + 2, "Time exceeded"},
        {board::kLastLogoffSlot, "No activity"}}},
      {"activity",
       "Activity",
       "bulletins, doors, downloads, uploads, messages and new users per call, month and year "
       "to date",
       "Count",
       Whole::Calls,
       {{board::kBulletinsReadSlot, "Bulletins read"},
        {board::kBulletinsReadSlot + 1, "Doors entered"},
        {board::kBulletinsReadSlot + 2, "Downloads"},
        {24, "Uploads"},
        {board::kBulletinsReadSlot + 3, "Messages left"},
        {board::kBulletinsReadSlot + 4, "New users"}}},
  };
  // Labels and slots are paired by hand above, and this stops the build when an offset no longer
  // leads to the expected key. Uploads has its own number because the slots run from downloads at
  // +2 straight to messages left at +3. kClosingColumns uses the same offsets and relies on this
  // check too.
  static_assert(board::kSlotKeys[board::kBulletinsReadSlot + 1] == "doors_entered" &&
                    board::kSlotKeys[board::kBulletinsReadSlot + 2] == "downloads" &&
                    board::kSlotKeys[board::kBulletinsReadSlot + 3] == "messages_left" &&
                    board::kSlotKeys[board::kBulletinsReadSlot + 4] == "new_users" &&
                    board::kSlotKeys[24] == "uploads" &&
                    board::kSlotKeys[board::kFirstLogoffSlot + 1] == "logoffs_dropped",
                "a label of the charts stands beside the wrong slot");
  return charts;
}

// The shown figures of a slot: month, year to date; none where absent.
std::vector<std::optional<float>> shownValues(const BoardFigures& figures, int slot) {
  // Index 0 is the month and index 1 the year to date, matching the series order of the charts
  // that use this. Both start empty, so a figure that is not shown stays absent instead of turning
  // into 0.
  std::vector<std::optional<float>> values(2);
  if (figures.monthShown) values[0] = figures.shown.monthCount[slot];
  if (figures.yearToDateShown) values[1] = figures.shown.yearToDateCount[slot];
  return values;
}

// Expects n to be 0 or more: 7 gives "07" and 12 stays "12".
std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// calls stays empty because a share here is taken of the sum of the 24 hours, for which sharesOf
// does not read it.
Chart hourChart(const BoardFigures& figures) {
  Chart chart{"hours",
              "Calls by hour of the day",
              "each hour's share of the calls, month and year to date",
              "Hour",
              Layout::Columns,
              Whole::ChartSum,
              {kMonthSeries, kYearSeries},
              {},
              {}};
  for (int hour = 0; hour < 24; ++hour) {
    int slot = board::kFirstHourSlot + hour;
    // Hour 9 gives a label from 09:00 to 09:59 and the axis label "9". Hours not divisible by 3
    // are minor, so a narrow screen keeps eight labels: 0, 3, 6 and so on up to 21.
    chart.rows.push_back({twoDigits(hour) + ":00\u2013" + twoDigits(hour) + ":59",
                          std::to_string(hour), hour % 3 != 0, "slot", std::to_string(slot),
                          shownValues(figures, slot)});
  }
  return chart;
}

// The calls are filled in for each table, though sharesOf uses them only where whole is Calls.
Chart slotChart(const SlotChart& table, const BoardFigures& figures) {
  Chart chart{std::string(table.id),
              std::string(table.heading),
              std::string(table.description),
              std::string(table.rowHeading),
              Layout::Rows,
              table.whole,
              {kMonthSeries, kYearSeries},
              shownValues(figures, board::kCallsSlot),
              {}};
  for (const SlotRow& row : table.rows) {
    // The axis label is empty because appendRows writes the label itself beside the bars.
    chart.rows.push_back({std::string(row.label), "", false, "slot", std::to_string(row.slot),
                          shownValues(figures, row.slot)});
  }
  return chart;
}

// --- Numbers into text, with integers only ------------------------------------

// value / scale as decimal text with the given number of decimals.
std::string scaledText(long long value, int decimals) {
  // The scale is ten to the power of decimals: 12345 with 3 decimals is split by 1000 into 12 and
  // 345 and gives "12.345".
  long long scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  // The sign is written separately because the whole part can be 0 and would lose it: -5 with 1
  // decimal gives "-0.5".
  std::string out = value < 0 ? "-" : "";
  long long magnitude = value < 0 ? -value : value;
  out += std::to_string(magnitude / scale);
  if (decimals > 0) {
    std::string fraction = std::to_string(magnitude % scale);
    // The remainder is below the scale, so it has no more digits than decimals and the count of
    // zeros cannot go below 0. For 5 with 2 decimals, one zero is put before the 5, which gives
    // "0.05".
    out += "." + std::string(static_cast<std::size_t>(decimals) - fraction.size(), '0') + fraction;
  }
  return out;
}

// The rounded value has to fit a long long. shareText tests the size before it calls this, and
// barLength passes nothing above its scale.
long long rounded(Extended value) { return static_cast<long long>(textio::nearestWhole(value)); }

// --- Shares -------------------------------------------------------------------

struct Shares {
  // [row][series]; none where the figure is absent or there is no whole.
  std::vector<std::vector<std::optional<Extended>>> of;
  Extended largest = 0;  // of the shares above 0; 0 if there are none
};

// Works in two passes, because a whole must be complete before the first row can be divided by it.
// Month values of 30 and 10 give the whole 40 and the shares 0.75 and 0.25. The largest share is
// taken over all series together, so the month and year bars of a chart are drawn to the same
// measure.
Shares sharesOf(const Chart& chart) {
  std::vector<std::optional<Extended>> wholes(chart.series.size());
  for (std::size_t s = 0; s < chart.series.size(); ++s) {
    if (chart.whole == Whole::Calls) {
      // If the calls of a series are absent, its whole stays empty, and so does each of its
      // shares.
      if (chart.calls[s]) wholes[s] = Extended(*chart.calls[s]);
      continue;
    }
    Extended sum = 0;
    bool any = false;
    for (const ChartRow& row : chart.rows) {
      // An absent figure is left out of the sum; the other rows still share the whole among them.
      if (!row.values[s]) continue;
      sum = sum + Extended(*row.values[s]);
      any = true;
    }
    if (any) wholes[s] = sum;
  }
  Shares shares;
  for (const ChartRow& row : chart.rows) {
    // Adds a row of empty shares and fills it in place. This happens even for a row that stays
    // empty, which keeps shares.of[r] matched to chart.rows[r]. The reference holds only until the
    // next emplace_back, which may move the rows.
    std::vector<std::optional<Extended>>& rowShares = shares.of.emplace_back(chart.series.size());
    for (std::size_t s = 0; s < chart.series.size(); ++s) {
      // A whole of 0 or less gives no share, which avoids a division by zero and shares with their
      // sign reversed.
      if (!row.values[s] || !wholes[s] || !(*wholes[s] > 0)) continue;
      Extended share = Extended(*row.values[s]) / *wholes[s];
      rowShares[s] = share;
      if (share > shares.largest) shares.largest = share;
    }
  }
  return shares;
}

// A bar's length over its track's, in units of 1 / scale; a share not above
// 0 has no length.
long long barLength(const Shares& shares, const std::optional<Extended>& share, long long scale) {
  // This also keeps a zero divisor away from the next line.
  if (!share || !(*share > 0) || !(shares.largest > 0)) return 0;
  // Measured against the largest share and not against 100%, so the longest bar fills its track:
  // shares of 0.75 and 0.25 with a scale of 50000 give 50000 and 16667.
  return rounded(Extended(static_cast<double>(scale)) * *share / shares.largest);
}

// Shares come to whole numbers of hundredths or thousandths only where those
// fit; older files may hold figures whose shares go far beyond any whole
// (a huge count over a few calls, or over a sum that negative counts nearly
// cancel), which are written in the figures' own form instead.
constexpr double kLargestScaledShare = 1e15;

std::string shareText(const Chart& chart, const std::optional<Extended>& share) {
  if (!share) return "\u2013";
  const bool perCall = chart.whole == Whole::Calls;
  const Extended scaled = *share * Extended(perCall ? 100.0 : 1000.0);
  // Both ends are tested because negative counts can make a share negative. A share outside them
  // goes to figureText and never reaches the integer conversion in rounded.
  if (!(scaled < Extended(kLargestScaledShare) && scaled > Extended(-kLargestScaledShare)))
    return board::figureText(static_cast<float>(*share * Extended(perCall ? 1.0 : 100.0))) +
           (perCall ? "" : "%");
  return scaledText(rounded(scaled), perCall ? 2 : 1) + (perCall ? "" : "%");
}

// The dash stands for an absent figure only; a figure of 0 is written as a number.
std::string valueText(const std::optional<float>& value) {
  return value ? board::figureText(*value) : "\u2013";
}

// --- SVG ----------------------------------------------------------------------

// Thousandths of a percent of the SVG's width.
std::string percent(long long thousandths) { return scaledText(thousandths, 3) + "%"; }
// Hundredths of a pixel.
std::string pixels(long long hundredths) { return scaledText(hundredths, 2); }

// The result begins with a blank because it is appended straight after the class attribute. The
// table gives its rows and cells the same data attributes, so a bar can be matched to its number.
std::string barAttributes(const Chart& chart, const ChartRow& row, std::size_t s) {
  return " data-" + row.dataName + "=\"" + row.dataValue + "\" data-period=\"" +
         std::string(chart.series[s].period) + "\"";
}

std::string barTooltip(const Chart& chart, const ChartRow& row, std::size_t s,
                       const std::optional<Extended>& share) {
  // Both callers skip absent figures first, so a number follows the colon here. The share in
  // brackets is left out when the series has no whole above 0.
  std::string text =
      row.label + ", " + std::string(chart.series[s].name) + ": " + valueText(row.values[s]);
  if (share)
    text += " (" + shareText(chart, share) + (chart.whole == Whole::Calls ? " a call" : "") + ")";
  // Escaped once, after the pieces are joined; escaping a piece earlier would escape it twice.
  // Browsers show a title inside an SVG shape as its tooltip.
  return "<title>" + escapeHtml(text) + "</title>";
}

// Rows: the label on the left, a track per series, the values on the right.
constexpr long long kRowTrackStart = 34000, kRowTrackWidth = 50000;  // thousandths of a percent
// Heights are whole pixels while widths are percentages, so a drawing stretches with the page but
// its rows keep their height.
constexpr int kBarHeight = 10, kBarGap = 2, kRowGap = 10;

void appendRows(std::string& out, const Chart& chart, const Shares& shares) {
  const int seriesCount = static_cast<int>(chart.series.size());
  // With two series a row is 2 * 10 + 2 + 10 = 32 pixels high, so the seven weekdays make a
  // drawing of 224 pixels.
  const int rowHeight = seriesCount * kBarHeight + (seriesCount - 1) * kBarGap + kRowGap;
  const int height = static_cast<int>(chart.rows.size()) * rowHeight;
  out += "<svg class=\"rows\" width=\"100%\" height=\"" + std::to_string(height) +
         "\" role=\"img\" aria-labelledby=\"" + chart.id + "-title\">\n<title id=\"" + chart.id +
         "-title\">" + escapeHtml(chart.heading + ": " + chart.description) + "</title>\n";
  for (std::size_t r = 0; r < chart.rows.size(); ++r) {
    const ChartRow& row = chart.rows[r];
    // Half of the row gap lies above the bars and half below. The first row of two series starts
    // at 5, and its middle is 5 + 22 / 2 = 16, where the label is centred beside both bars.
    const int top = static_cast<int>(r) * rowHeight + kRowGap / 2;
    const int middle = top + (rowHeight - kRowGap) / 2;
    out += "<text class=\"label\" x=\"0\" y=\"" + std::to_string(middle) +
           "\" dominant-baseline=\"central\">" + escapeHtml(row.label) + "</text>\n";
    for (int s = 0; s < seriesCount; ++s) {
      const std::size_t series = static_cast<std::size_t>(s);
      const std::optional<Extended>& share = shares.of[r][series];
      // An absent figure gets no track, bar or value, yet the row keeps its label and height. The
      // other series stays in its place too, because y is worked out from s.
      if (!row.values[series]) continue;
      const int y = top + s * (kBarHeight + kBarGap);
      // Begins with the quote that closes the width attribute before it. Track and bar both use
      // this text, so they cover the same strip.
      const std::string place =
          "\" y=\"" + std::to_string(y) + "\" height=\"" + std::to_string(kBarHeight) + "\"";
      // The track has to be written before the bar, because SVG paints later elements over earlier
      // ones.
      out += "<rect class=\"track\" x=\"" + percent(kRowTrackStart) + "\" width=\"" +
             percent(kRowTrackWidth) + place + "/>";
      out += "<rect class=\"bar " + std::string(chart.series[series].className) + "\"" +
             barAttributes(chart, row, series) + " x=\"" + percent(kRowTrackStart) + "\" width=\"" +
             percent(barLength(shares, share, kRowTrackWidth)) + place + ">" +
             barTooltip(chart, row, series, share) + "</rect>";
      // The text ends at the right edge. The track stops at 34% + 50% = 84%, which leaves the
      // remaining 16% to the figure.
      out += "<text class=\"value " + std::string(chart.series[series].className) +
             "\" x=\"100%\" y=\"" + std::to_string(y + kBarHeight / 2) +
             "\" text-anchor=\"end\" dominant-baseline=\"central\">" +
             escapeHtml(valueText(row.values[series])) + "</text>\n";
    }
  }
  out += "</svg>\n";
}

// Columns: a group of bars a row, over its label; the bars rise from one base.
constexpr int kPlotTop = 8, kPlotHeight = 160, kAxisGap = 16, kColumnsHeight = 196;

// Needs at least one row, since the width is divided by their number; the charts with this layout
// have 24 or 60. Positions across are in thousandths of a percent, bar lengths in hundredths of a
// pixel.
void appendColumns(std::string& out, const Chart& chart, const Shares& shares) {
  const long long groups = static_cast<long long>(chart.rows.size());
  const long long seriesCount = static_cast<long long>(chart.series.size());
  // For 24 hours and two series, a group is 4166 wide, a bar 2916 / 2 = 1458, the gap 166 and the
  // margin (4166 - 2916 - 166) / 2 = 542.
  const long long groupWidth = 100000 / groups;
  // The bars take 70% of a group, with a narrow gap between a group's bars;
  // the rest is the space between groups.
  const long long barWidth = groupWidth * 70 / 100 / seriesCount;
  const long long gap = groupWidth * 4 / 100;
  const long long margin = (groupWidth - barWidth * seriesCount - gap * (seriesCount - 1)) / 2;
  const int base = kPlotTop + kPlotHeight;
  out += "<svg class=\"columns\" width=\"100%\" height=\"" + std::to_string(kColumnsHeight) +
         "\" role=\"img\" aria-labelledby=\"" + chart.id + "-title\">\n<title id=\"" + chart.id +
         "-title\">" + escapeHtml(chart.heading + ": " + chart.description) + "</title>\n";
  for (std::size_t r = 0; r < chart.rows.size(); ++r) {
    const ChartRow& row = chart.rows[r];
    // Worked out from r each time, so that the rounding of groupWidth does not add up: the last of
    // 24 groups starts at 95833, where 23 * 4166 would give 95818.
    const long long start = static_cast<long long>(r) * 100000 / groups;
    for (std::size_t s = 0; s < chart.series.size(); ++s) {
      if (!row.values[s]) continue;
      const std::optional<Extended>& share = shares.of[r][s];
      const std::string x = percent(start + margin + (barWidth + gap) * static_cast<long long>(s));
      const std::string width = percent(barWidth);
      // A full bar is 16000 long here, and a third of that comes to 5333.
      const long long length = barLength(shares, share, kPlotHeight * 100);
      out += "<rect class=\"track\" x=\"" + x + "\" width=\"" + width + "\" y=\"" +
             std::to_string(kPlotTop) + "\" height=\"" + std::to_string(kPlotHeight) + "\"/>";
      // SVG counts y downwards, so the top of a bar is the base less its length. With the base at
      // 168 and a length of 5333, y is 114.67 and the height 53.33, which ends on the base again.
      out += "<rect class=\"bar " + std::string(chart.series[s].className) + "\"" +
             barAttributes(chart, row, s) + " x=\"" + x + "\" width=\"" + width + "\" y=\"" +
             pixels(base * 100 - length) + "\" height=\"" + pixels(length) + "\">" +
             barTooltip(chart, row, s, share) + "</rect>\n";
    }
    // The label is centred under its group at 168 + 16 = 184, within the drawing's 196 pixels. The
    // class minor is the one that kStyle hides on a narrow screen.
    if (!row.axisLabel.empty()) {
      out += std::string("<text class=\"axis") + (row.minorAxisLabel ? " minor" : "") + "\" x=\"" +
             percent(start + groupWidth / 2) + "\" y=\"" + std::to_string(base + kAxisGap) +
             "\" text-anchor=\"middle\">" + escapeHtml(row.axisLabel) + "</text>\n";
    }
  }
  out += "</svg>\n";
}

// --- The table of a chart's numbers -----------------------------------------------

void appendTable(std::string& out, const Chart& chart, const Shares& shares) {
  const std::string_view shareHeading = chart.whole == Whole::Calls ? "Per call" : "Share";
  out += "<details><summary>The numbers</summary>\n<table>\n<caption>" + escapeHtml(chart.heading) +
         "</caption>\n<thead><tr><th scope=\"col\">" + escapeHtml(chart.rowHeading) + "</th>";
  // The headings follow the same pattern as the cells further down: a figure for each series, then
  // its share unless the chart is over time. Both loops have to change together, or the columns no
  // longer match.
  for (const Series& series : chart.series) {
    out += "<th scope=\"col\">" + std::string(series.name) + "</th>";
    if (!chart.overTime) out += "<th scope=\"col\">" + std::string(shareHeading) + "</th>";
  }
  out += "</tr></thead>\n<tbody>\n";
  for (std::size_t r = 0; r < chart.rows.size(); ++r) {
    const ChartRow& row = chart.rows[r];
    // The table drops days and months without a figure, while the drawing keeps their empty place.
    // r still counts the dropped rows, so shares.of[r] stays right for the rows after them.
    bool any = false;
    for (const std::optional<float>& value : row.values) any = any || value.has_value();
    if (chart.overTime && !any) continue;
    out += "<tr data-" + row.dataName + "=\"" + row.dataValue + "\"><th scope=\"row\">" +
           escapeHtml(row.label) + "</th>";
    for (std::size_t s = 0; s < chart.series.size(); ++s) {
      // An absent figure still gets its cell, with a dash, so that the columns stay aligned.
      out += "<td data-period=\"" + std::string(chart.series[s].period) + "\">" +
             valueText(row.values[s]) + "</td>";
      if (!chart.overTime) out += "<td>" + shareText(chart, shares.of[r][s]) + "</td>";
    }
    out += "</tr>\n";
  }
  out += "</tbody>\n</table>\n</details>\n";
}

// The shares are worked out once and used for both drawing and table, so the two agree. Charts
// over time need them as well, since the bars are scaled by them. The sum cancels out in that
// scaling: a day with 20 calls beside a best day with 40 gets half the height.
void appendChart(std::string& out, const Chart& chart) {
  Shares shares = sharesOf(chart);
  // The class wide makes the section span all columns of the page's grid, which gives the many
  // groups of a column chart their room.
  out += "<section id=\"" + chart.id + "\"" +
         (chart.layout == Layout::Columns ? " class=\"wide\"" : "") + " aria-labelledby=\"" +
         chart.id + "-heading\">\n<h2 id=\"" + chart.id + "-heading\">" +
         escapeHtml(chart.heading) + "</h2>\n";
  if (chart.layout == Layout::Rows) {
    appendRows(out, chart, shares);
  } else {
    appendColumns(out, chart, shares);
  }
  appendTable(out, chart, shares);
  out += "</section>\n";
}

// --- The charts of the history ---------------------------------------------------

constexpr Series kCallsSeries{"Calls", "month", "calls"};
// The description in dayChart spells out the 60, so the two have to change together.
constexpr int kDaysShown = 60;
// The description in monthChart spells out the 24 in the same way.
constexpr int kMonthsShown = 24;

// Indexed by month - 1, as calendar months count from 1.
constexpr std::array<std::string_view, 12> kMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string isoDateText(platform::CalendarDate date) {
  return std::to_string(date.year) + "-" + twoDigits(date.month) + "-" + twoDigits(date.day);
}

// "2026-11" as its closing rows name it.
std::string monthText(int year, int month) { return std::to_string(year) + "-" + twoDigits(month); }

// The calls of each day over the kDaysShown days up to the last run's; a day
// without a run has no figure.
Chart dayChart(const BoardFigures& figures, platform::CalendarDate lastDay) {
  // The true at the end sets overTime. It is positional, so the empty calls and rows have to be
  // given before it.
  Chart chart{"days",
              "Calls per day",
              "the calls of each day with a run over the last 60 days, put on the day of the run "
              "that counted them",
              "Day",
              Layout::Columns,
              Whole::ChartSum,
              {kCallsSeries},
              {},
              {},
              true};
  // Keyed by day number, so the loop below can count through month and year ends without calendar
  // rules. If two entries had the same date, the later one would stay.
  std::map<std::int64_t, float> calls;
  for (const DayFigure& day : callsPerDay(figures.historyRows))
    calls[daysSinceEpoch(day.date)] = day.count;
  const std::int64_t last = daysSinceEpoch(lastDay);
  // Both ends are included, which makes exactly kDaysShown columns: with last at 20000 the loop
  // starts at 19941. Older days in the map are not looked up.
  for (std::int64_t day = last - kDaysShown + 1; day <= last; ++day) {
    platform::CalendarDate date = dateOfDay(day);
    // Looks the day up with find because operator[] would insert a 0, and a day without a run
    // would then pass for one with no calls.
    auto found = calls.find(day);
    std::vector<std::optional<float>> values(1);
    if (found != calls.end()) values[0] = found->second;
    // Every seventh day is labelled, counted back from the last; every
    // other of those only on a wide screen.
    const std::int64_t back = last - day;
    // Labels stand at 0, 7, 14 and so on up to 56 days back, and a narrow screen keeps those at 0,
    // 14, 28, 42 and 56. On the days between, the label is empty and the minor flag has no effect.
    std::string axis = back % 7 == 0
                           ? std::string(kMonthNames[static_cast<std::size_t>(date.month - 1)]) +
                                 " " + std::to_string(date.day)
                           : "";
    chart.rows.push_back(
        {isoDateText(date), axis, back % 14 != 0, "day", isoDateText(date), values});
  }
  return chart;
}

// The month_closed row of each of the kMonthsShown months up to the last
// closed one, the latest where a month was closed twice.
std::vector<std::pair<std::string, const board::HistoryRow*>> closedMonths(
    const BoardFigures& figures, const board::HistoryRow& lastClosed) {
  // A later row of the same month replaces the earlier one. The pointers lead into
  // figures.historyRows, so the result is valid only while those rows stay in place.
  std::map<std::string, const board::HistoryRow*> rows;
  for (const board::HistoryRow& row : figures.historyRows)
    if (row.event == board::kMonthClosedEvent) rows[row.closed] = &row;
  std::vector<std::pair<std::string, const board::HistoryRow*>> months;
  // Expects a closed month in the form "2026-11", with the year in the first four characters and
  // the month from position 5. std::stoi throws if it finds no number there.
  const int year = std::stoi(lastClosed.closed.substr(0, 4));
  const int month = std::stoi(lastClosed.closed.substr(5, 2));
  for (int back = kMonthsShown - 1; back >= 0; --back) {
    // Counting in months from year 0 makes the turn of the year no special case. For 2026-02 and
    // 23 months back, the index is 24290, which gives the year 2024 and the month 24290 % 12 + 1 =
    // 3, so "2024-03".
    int index = year * 12 + (month - 1) - back;
    std::string text = monthText(index / 12, index % 12 + 1);
    auto found = rows.find(text);
    // A month without a closing row keeps its place with a null pointer. The list therefore has
    // kMonthsShown entries without a gap, the oldest first, and its users have to test the
    // pointer.
    months.emplace_back(text, found == rows.end() ? nullptr : found->second);
  }
  return months;
}

Chart monthChart(const std::vector<std::pair<std::string, const board::HistoryRow*>>& months) {
  Chart chart{"months",
              "Calls per month",
              "the calls of each of the last 24 closed months",
              "Month",
              Layout::Columns,
              Whole::ChartSum,
              {kCallsSeries},
              {},
              {},
              true};
  for (const auto& [text, row] : months) {
    // The texts come from monthText, which puts the month at position 5.
    const int month = std::stoi(text.substr(5, 2));
    std::vector<std::optional<float>> values(1);
    // Taken from the counts stored in the closing row, not from the current month. Without such a
    // row the value stays empty and the column has no bar.
    if (row) values[0] = row->figures.monthCount[board::kCallsSlot];
    // January shows its year.
    std::string axis = month == 1 ? text.substr(0, 4)
                                  : std::string(kMonthNames[static_cast<std::size_t>(month - 1)]);
    // On a narrow screen only January, April, July and October keep their labels, so the year that
    // stands at January is still shown.
    chart.rows.push_back({text, axis, month % 3 != 1, "month", text, values});
  }
  return chart;
}

// The closing figures of the months, the latest first: the counts a sysop
// follows from month to month.
constexpr std::array<SlotRow, 8> kClosingColumns{{{board::kCallsSlot, "Calls"},
                                                  {board::kHoursOnLineSlot, "Hours on line"},
                                                  {board::kBulletinsReadSlot + 4, "New users"},
                                                  {board::kBulletinsReadSlot + 3, "Messages left"},
                                                  {board::kBulletinsReadSlot + 2, "Downloads"},
                                                  {24, "Uploads"},
                                                  {board::kBulletinsReadSlot + 1, "Doors entered"},
                                                  {board::kFirstLogoffSlot + 1, "Dropped"}}};

void appendClosingTable(
    std::string& out, const std::vector<std::pair<std::string, const board::HistoryRow*>>& months) {
  out +=
      "<section id=\"closing\" class=\"wide\" aria-labelledby=\"closing-heading\">\n<h2 "
      "id=\"closing-heading\">Closing figures by month</h2>\n<div class=\"scroll\">\n<table>\n"
      "<caption>The final figures of each closed month</caption>\n<thead><tr><th "
      "scope=\"col\">Month</th>";
  // Headings and cells both run over kClosingColumns, so a column added there appears in both.
  for (const SlotRow& column : kClosingColumns)
    out += "<th scope=\"col\">" + std::string(column.label) + "</th>";
  out += "</tr></thead>\n<tbody>\n";
  // Walked backwards because closedMonths puts the oldest month first.
  for (auto month = months.rbegin(); month != months.rend(); ++month) {
    // A month that has no closing row is left out here, while monthChart keeps a gap for it.
    if (!month->second) continue;
    out += "<tr data-month=\"" + month->first + "\"><th scope=\"row\">" + month->first + "</th>";
    for (const SlotRow& column : kClosingColumns) {
      out += "<td data-slot=\"" + std::to_string(column.slot) + "\">" +
             board::figureText(month->second->figures.monthCount[column.slot]) + "</td>";
    }
    out += "</tr>\n";
  }
  out += "</tbody>\n</table>\n</div>\n</section>\n";
}

// Adds as much as the history allows: nothing without a last run, and only the days if no month
// has been closed.
void appendHistory(std::string& out, const BoardFigures& figures) {
  if (!figures.lastRun) return;
  // A date that cannot be read drops only the day chart; the months do not depend on it.
  std::optional<platform::CalendarDate> lastDay = board::rowDate(figures.lastRun->date);
  if (lastDay) appendChart(out, dayChart(figures, *lastDay));
  if (!figures.lastMonthClosed) return;
  // Made once for both the chart and the table, so they cover the same months.
  const auto months = closedMonths(figures, *figures.lastMonthClosed);
  appendChart(out, monthChart(months));
  appendClosingTable(out, months);
}

// --- The page ---------------------------------------------------------------------

constexpr std::string_view kPolicy = "default-src 'none'; style-src 'unsafe-inline'";

// Colours that keep 3:1 against the card and each other for colour-blind
// readers (blue against orange); the numbers stand in the tables as well.
constexpr std::string_view kStyle =
    ":root{--month:#2f6fde;--year:#e8893a;--track:#eef1f6;--ink:#1d2330;--muted:#5b6476;"
    "--card:#ffffff;--page:#f2f4f8;--rule:#e3e7ee;--month-ink:#1f55b5;--year-ink:#a8561a;"
    "--note:#8a4b00}\n"
    "@media (prefers-color-scheme:dark){:root{--month:#5b8def;--year:#f0a35e;--track:#273042;"
    "--ink:#e6e9ef;--muted:#9aa3b5;--card:#1a2030;--page:#10141c;--rule:#2c3446;"
    "--month-ink:#93b3f7;--year-ink:#f4b883;--note:#f0b060}}\n"
    "*{box-sizing:border-box}\n"
    "body{margin:0;background:var(--page);color:var(--ink);"
    "font:15px/1.45 system-ui,-apple-system,\"Segoe UI\",Roboto,\"DejaVu Sans\",sans-serif}\n"
    "header,main{max-width:1240px;margin:0 auto;padding-left:24px;padding-right:24px}\n"
    "header{padding-top:28px;padding-bottom:12px}\n"
    "h1{font-size:30px;line-height:1.2;margin:0 0 6px;overflow-wrap:anywhere}\n"
    "header p{margin:4px 0;color:var(--muted)}\n"
    "header .note{color:var(--note)}\n"
    ".totals{display:flex;flex-wrap:wrap;gap:12px;margin:14px 0 6px}\n"
    ".total{background:var(--card);border-radius:10px;padding:10px 16px;min-width:150px;"
    "box-shadow:0 0 0 1px rgba(20,30,60,.07)}\n"
    ".total b{display:block;font-size:26px;font-variant-numeric:tabular-nums}\n"
    ".total span{color:var(--muted);font-size:13px}\n"
    ".legend{display:flex;gap:18px;margin-top:10px;font-size:14px}\n"
    ".legend span::before{content:\"\";display:inline-block;width:12px;height:12px;"
    "border-radius:3px;margin-right:6px;vertical-align:-1px}\n"
    ".legend .month::before{background:var(--month)}.legend .year::before{background:var(--year)}\n"
    "main{display:grid;grid-template-columns:repeat(auto-fill,minmax(340px,1fr));gap:16px;"
    "padding-bottom:32px}\n"
    "section{background:var(--card);border-radius:12px;padding:16px 18px;min-width:0;"
    "box-shadow:0 1px 2px rgba(20,30,60,.06),0 0 0 1px rgba(20,30,60,.07)}\n"
    "section.wide{grid-column:1/-1}\n"
    "h2{font-size:16px;margin:0 0 12px}\n"
    "svg{display:block;overflow:visible}\n"
    ".track{fill:var(--track)}.bar.month{fill:var(--month)}.bar.year{fill:var(--year)}\n"
    "text{font-size:13px;fill:var(--ink)}\n"
    "text.value{font-size:11px;font-variant-numeric:tabular-nums}\n"
    "text.value.month{fill:var(--month-ink)}text.value.year{fill:var(--year-ink)}\n"
    "text.axis{font-size:11px;fill:var(--muted)}\n"
    "details{margin-top:10px;font-size:13px}\n"
    "summary{cursor:pointer;color:var(--muted)}\n"
    "table{border-collapse:collapse;width:100%;margin-top:6px;font-variant-numeric:tabular-nums}\n"
    "caption{text-align:left;font-weight:600;padding:4px 0}\n"
    ".scroll{overflow-x:auto}\n"
    "#closing table{font-size:14px}#closing td,#closing th{white-space:nowrap}\n"
    "th,td{padding:3px 6px;border-bottom:1px solid var(--rule);text-align:right;"
    "font-weight:normal}\n"
    "thead th{color:var(--muted)}\n"
    "th[scope=row],thead th:first-child{text-align:left}\n"
    "@media (max-width:600px){header,main{padding-left:12px;padding-right:12px}"
    "header{padding-top:18px}h1{font-size:23px}main{grid-template-columns:1fr;gap:12px}"
    "section{padding:14px 12px}.total{min-width:0;flex:1}.minor{display:none}}\n";

// "2026-03-12 09:30 UTC" for the reader, the whole ISO text for programs.
std::string timeElement(std::int64_t unixSeconds) {
  // The first ten characters are the date, and the hours and minutes start at position 11, after
  // the separator. The seconds remain only in the attribute.
  std::string iso = isoUtcText(unixSeconds);
  return "<time datetime=\"" + iso + "\">" + iso.substr(0, 10) + " " + iso.substr(11, 5) +
         " UTC</time>";
}

void appendHead(std::string& out, const BoardFigures& figures, std::string_view title) {
  out += "<header>\n<h1>" + escapeHtml(title) + "</h1>\n";
  out +=
      "<p>The month and the year to date as the bulletin of the last complete run showed "
      "them.</p>\n";
  // Either fact may be missing. The dot is written only between two facts, and with none the whole
  // paragraph is left out.
  std::string facts;
  if (figures.updated) facts += "Statistics file written " + timeElement(*figures.updated);
  if (figures.saveMode) {
    // Converted from code page 437 to UTF-8, the page's declared character set, before it is
    // escaped.
    facts += (facts.empty() ? "" : " \u00B7 ") + std::string("Save mode ") +
             escapeHtml(platform::utf8FromCp437(*figures.saveMode));
  }
  if (!facts.empty()) out += "<p>" + facts + "</p>\n";
  if (figures.lastRun) {
    // "2026-12-01T10:00:00+01:00": the run's local time, with its offset.
    const std::string& time = figures.lastRun->time;
    // The time is cut as text and not converted, so the reader sees the local clock time of the
    // run, while the attribute keeps the offset.
    std::string history = "Last complete run <time datetime=\"" + escapeHtml(time) + "\">" +
                          escapeHtml(time.substr(0, 10) + " " + time.substr(11, 5)) + "</time>";
    if (figures.lastMonthClosed) {
      const std::string& closed = figures.lastMonthClosed->closed;
      history += " \u00B7 Last closed month " + escapeHtml(closed);
    }
    out += "<p>" + history + "</p>\n";
  } else if (figures.historyKept) {
    // Written only where a history is kept; without one, the page has no line about it.
    out += "<p>The history holds no complete run yet.</p>\n";
  }
  if (!figures.note.empty())
    out += "<p class=\"note\">Not shown: " + escapeHtml(figures.note) + "</p>\n";
  // Comes from the same function as the charts' figures, so the totals agree with them and show a
  // dash where a figure is absent.
  std::vector<std::optional<float>> calls = shownValues(figures, board::kCallsSlot);
  // The blanks between the pieces are for text browsers, which ignore the
  // style.
  out += "<div class=\"totals\">";
  out += "<div class=\"total\"><b>" + valueText(calls[0]) +
         "</b> <span>calls this month</span></div> ";
  out += "<div class=\"total\"><b>" + valueText(calls[1]) +
         "</b> <span>calls this year to date</span></div>";
  out += "</div>\n";
  // Hidden from screen readers because it explains nothing but colours; the tables and tooltips
  // name each series in words.
  out +=
      "<p class=\"legend\" aria-hidden=\"true\"><span class=\"month\">Month</span> "
      "<span class=\"year\">Year to date</span></p>\n</header>\n";
}

}  // namespace

std::string writeChartPage(const BoardFigures& figures, std::string_view board) {
  // Kept as plain text and escaped at both places that write it, the document's title and the
  // heading in appendHead.
  const std::string title = board.empty() ? "A board's figures" : std::string(board);
  // The policy permits inline styles and blocks scripts and anything loaded from elsewhere. The
  // style sheet therefore has to stand in the page itself, and a linked font, image or script
  // would not load.
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"color-scheme\" content=\"light dark\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
      std::string(kPolicy) +
      "\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
      escapeHtml(title) + "</title>\n<style>\n" + std::string(kStyle) +
      "</style>\n</head>\n<body>\n";
  appendHead(out, figures, title);
  out += "<main>\n";
  appendChart(out, hourChart(figures));
  for (const SlotChart& table : slotCharts()) appendChart(out, slotChart(table, figures));
  // May add nothing at all, so the closing tags are written here and not in appendHistory.
  appendHistory(out, figures);
  out += "</main>\n</body>\n</html>\n";
  return out;
}

}  // namespace tallystats
