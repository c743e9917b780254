#include "tallystats/formats.h"

#include <array>
#include <cstdio>
#include <vector>

#include "board/figure_text.h"
#include "board/slots.h"
#include "platform/cp437.h"
#include "tallystats/chart_page.h"
#include "tallystats/json_text.h"

namespace tallystats {

namespace {

using board::figureText;
using board::kSlotCount;
using board::kSlotKeys;

// The four figures of a slot in the order every format gives them; an empty
// text is an absent one.
std::array<std::string, 4> slotFigures(const BoardFigures& figures, int slot) {
  return {figures.monthShown ? figureText(figures.shown.monthCount[slot]) : "",
          figures.yearToDateShown ? figureText(figures.shown.yearToDateCount[slot]) : "",
          figureText(figures.stored.monthCount[slot]),
          figureText(figures.stored.yearToDateCount[slot])};
}

constexpr std::array<std::string_view, 4> kFigureNames{"month", "year_to_date", "stored_month",
                                                       "stored_year_to_date"};

std::string jsonOrNull(const std::string& value) { return value.empty() ? "null" : value; }

std::string writeJson(const BoardFigures& figures) {
  std::string out = "{\n  \"schema_version\": 1,\n";
  out += "  \"board\": " +
         (figures.title ? jsonString(platform::utf8FromCp437(*figures.title)) : "null") + ",\n";
  out += "  \"statistics_file_updated\": " +
         (figures.updated ? jsonString(isoUtcText(*figures.updated)) : "null") + ",\n";
  out += "  \"save_mode\": " +
         (figures.saveMode ? jsonString(platform::utf8FromCp437(*figures.saveMode)) : "null") +
         ",\n";
  out += std::string("  \"month_shown\": ") + (figures.monthShown ? "true" : "false") + ",\n";
  out += std::string("  \"year_to_date_shown\": ") + (figures.yearToDateShown ? "true" : "false") +
         ",\n";
  out += "  \"note\": " + (figures.note.empty() ? "null" : jsonString(figures.note)) + ",\n";
  out += "  \"slots\": [\n";
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    std::array<std::string, 4> values = slotFigures(figures, slot);
    out += "    {\"slot\": " + std::to_string(slot) + ", \"key\": \"" +
           std::string(kSlotKeys[slot]) + "\"";
    for (std::size_t i = 0; i < values.size(); ++i)
      out += ", \"" + std::string(kFigureNames[i]) + "\": " + jsonOrNull(values[i]);
    out += slot < kSlotCount ? "},\n" : "}\n";
  }
  return out + "  ]\n}\n";
}

std::string writeCsv(const BoardFigures& figures) {
  std::string out = "slot,key";
  for (std::string_view name : kFigureNames) {
    out += ',';
    out += name;
  }
  out += "\r\n";
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    out += std::to_string(slot) + "," + std::string(kSlotKeys[slot]);
    for (const std::string& value : slotFigures(figures, slot)) out += "," + value;
    out += "\r\n";
  }
  return out;
}

struct MetricFamily {
  std::string_view name;
  std::string_view help;
};

constexpr std::array<MetricFamily, 4> kSlotFamilies{{
    {"logtally_slot_month",
     "A statistics slot's count for the month, as the board's last bulletin showed it."},
    {"logtally_slot_year_to_date",
     "A statistics slot's count for the year to date, as the board's last bulletin showed it."},
    {"logtally_slot_stored_month",
     "A statistics slot's month count as the statistics file holds it."},
    {"logtally_slot_stored_year_to_date",
     "A statistics slot's year-to-date count as the statistics file holds it, without the month."},
}};
constexpr MetricFamily kUpdatedFamily{
    "logtally_statistics_updated_timestamp_seconds",
    "When the board's statistics file was last written, in seconds "
    "since 1970-01-01 UTC."};

void writeFamilyHead(std::string& out, const MetricFamily& family) {
  out += "# HELP " + std::string(family.name) + " " + std::string(family.help) + "\n";
  out += "# TYPE " + std::string(family.name) + " gauge\n";
}

constexpr MetricFamily kLastCompleteRunFamily{
    "logtally_last_complete_run_timestamp_seconds",
    "When the board's last complete run ended, in seconds since 1970-01-01 UTC, "
    "from its history."};
constexpr MetricFamily kClosedMonthFamily{
    "logtally_closed_month",
    "A statistics slot's final count for the board's last closed month, from its history."};
constexpr MetricFamily kClosedYearFamily{
    "logtally_closed_year",
    "A statistics slot's total for the board's last closed year, from its history."};

void writeClosedFamily(std::string& out, const MetricFamily& family,
                       const std::optional<board::HistoryRow>& row, bool year,
                       const std::string& boardLabel) {
  writeFamilyHead(out, family);
  if (!row) return;
  const std::string closed = "closed=\"" + escapedLabelValue(row->closed) + "\"";
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    float figure = year ? row->figures.yearToDateCount[slot] : row->figures.monthCount[slot];
    out += std::string(family.name) + "{slot=\"" + std::to_string(slot) + "\",key=\"" +
           std::string(kSlotKeys[slot]) + "\"," + boardLabel + "," + closed + "} " +
           figureText(figure) + "\n";
  }
}

constexpr MetricFamily kLastRunSuccessFamily{
    "logtally_last_run_success", "1 when the board's last run was complete, 0 when it failed."};
constexpr MetricFamily kLastRunFamily{
    "logtally_last_run_timestamp_seconds",
    "When the board's last run, complete or failed, ended, in seconds since 1970-01-01 UTC."};

void writeRunFamilies(std::string& out, const RunReport& report, const std::string& boardLabel) {
  writeFamilyHead(out, kLastRunSuccessFamily);
  out += std::string(kLastRunSuccessFamily.name) + "{" + boardLabel + "} " +
         (report.complete ? "1" : "0") + "\n";
  writeFamilyHead(out, kLastRunFamily);
  out += std::string(kLastRunFamily.name) + "{" + boardLabel + "} " +
         std::to_string(report.endedAt) + "\n";
}

std::string writePrometheus(const BoardFigures& figures, std::string_view board,
                            const std::optional<RunReport>& report) {
  const std::string boardLabel = "board=\"" + escapedLabelValue(board) + "\"";
  std::string out;
  for (std::size_t family = 0; family < kSlotFamilies.size(); ++family) {
    writeFamilyHead(out, kSlotFamilies[family]);
    for (int slot = 1; slot <= kSlotCount; ++slot) {
      std::string value = slotFigures(figures, slot)[family];
      if (value.empty()) continue;
      out += std::string(kSlotFamilies[family].name) + "{slot=\"" + std::to_string(slot) +
             "\",key=\"" + std::string(kSlotKeys[slot]) + "\"," + boardLabel + "} " + value + "\n";
    }
  }
  writeFamilyHead(out, kUpdatedFamily);
  if (figures.updated) {
    out += std::string(kUpdatedFamily.name) + "{" + boardLabel + "} " +
           std::to_string(*figures.updated) + "\n";
  }
  std::optional<std::int64_t> lastComplete;
  if (figures.lastRun) lastComplete = board::unixSecondsOf(figures.lastRun->time);
  if (!figures.historyKept && report && report->complete) lastComplete = report->endedAt;
  if (figures.historyKept || report) {
    writeFamilyHead(out, kLastCompleteRunFamily);
    if (lastComplete)
      out += std::string(kLastCompleteRunFamily.name) + "{" + boardLabel + "} " +
             std::to_string(*lastComplete) + "\n";
  }
  if (figures.historyKept) {
    writeClosedFamily(out, kClosedMonthFamily, figures.lastMonthClosed, false, boardLabel);
    writeClosedFamily(out, kClosedYearFamily, figures.lastYearClosed, true, boardLabel);
  }
  if (report) writeRunFamilies(out, *report, boardLabel);
  return out;
}

std::string padded(std::string text, std::size_t width, bool right) {
  if (text.size() >= width) return text;
  std::string blanks(width - text.size(), ' ');
  return right ? blanks + text : text + blanks;
}

std::string writeTable(const BoardFigures& figures) {
  std::string out;
  if (figures.title) out += "Board: " + platform::utf8FromCp437(*figures.title) + "\n";
  if (!figures.note.empty()) out += "Not shown: " + figures.note + "\n";
  if (!out.empty()) out += "\n";
  constexpr std::size_t kKeyWidth = 32, kFigureWidth = 14;
  out += "slot  " + padded("name", kKeyWidth, false);
  for (std::string_view heading : {"month", "year to date", "stored month", "stored year"})
    out += padded(std::string(heading), kFigureWidth, true);
  out += "\n";
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    out += padded(std::to_string(slot), 4, true) + "  " +
           padded(std::string(kSlotKeys[slot]), kKeyWidth, false);
    for (std::string value : slotFigures(figures, slot))
      out += padded(value.empty() ? "-" : value, kFigureWidth, true);
    out += "\n";
  }
  return out;
}

}  // namespace

std::string escapedLabelValue(std::string_view utf8) {
  std::string out;
  for (char c : utf8) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Proleptic Gregorian, so that no host's gmtime or its range comes in.
platform::CalendarDate dateOfDay(std::int64_t days) {
  days += 719468;
  std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  std::int64_t dayOfEra = days - era * 146097;
  std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return {static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

std::int64_t daysSinceEpoch(platform::CalendarDate date) {
  std::int64_t year = date.year - (date.month <= 2 ? 1 : 0);
  std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  std::int64_t yearOfEra = year - era * 400;
  std::int64_t monthIndex = date.month > 2 ? date.month - 3 : date.month + 9;
  std::int64_t dayOfYear = (153 * monthIndex + 2) / 5 + date.day - 1;
  std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

std::string isoUtcText(std::int64_t unixSeconds) {
  std::int64_t days = unixSeconds / 86400, seconds = unixSeconds % 86400;
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  platform::CalendarDate date = dateOfDay(days);
  char text[128];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02lld:%02lld:%02lldZ", date.year, date.month,
                date.day, static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

std::string failedRunMetrics(std::string_view previous, const RunReport& report,
                             std::string_view board) {
  // Every line of the previous file but those of the run families, which
  // are its last lines where this program wrote it.
  auto ofRunFamily = [](std::string_view line) {
    for (const MetricFamily* family : {&kLastRunSuccessFamily, &kLastRunFamily}) {
      std::string_view name = family->name;
      for (std::string_view head : {"# HELP ", "# TYPE "})
        if (line.starts_with(head) && line.substr(head.size()).starts_with(name) &&
            line.substr(head.size() + name.size()).starts_with(' '))
          return true;
      if (line.starts_with(name) &&
          (line.substr(name.size()).starts_with('{') || line.substr(name.size()).starts_with(' ')))
        return true;
    }
    return false;
  };
  std::string out;
  while (!previous.empty()) {
    std::size_t end = previous.find('\n');
    std::string_view line = previous.substr(0, end);
    previous.remove_prefix(end == std::string_view::npos ? previous.size() : end + 1);
    if (!ofRunFamily(line)) out += std::string(line) + "\n";
  }
  writeRunFamilies(out, report, "board=\"" + escapedLabelValue(board) + "\"");
  return out;
}

std::string formatNames(bool historyOnly) {
  std::vector<std::string_view> names;
  for (const FormatForm& form : kFormatForms)
    if (form.ofHistory || !historyOnly) names.push_back(form.name);
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

std::string formatFigures(const BoardFigures& figures, Format format, std::string_view board,
                          const std::optional<RunReport>& report) {
  switch (format) {
    case Format::Table:
      return writeTable(figures);
    case Format::Json:
      return writeJson(figures);
    case Format::Csv:
      return writeCsv(figures);
    case Format::Prometheus:
      return writePrometheus(figures, board, report);
    case Format::Html:
      return writeChartPage(figures, board);
  }
  return "";
}

}  // namespace tallystats
