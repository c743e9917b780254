#include "tallystats/history.h"

#include <cstdio>
#include <map>
#include <tuple>

#include "board/figure_text.h"
#include "board/slots.h"
#include "tallystats/json_text.h"

namespace tallystats {

namespace {

using board::figureText;
using board::HistoryRow;

auto dateKey(platform::CalendarDate date) {
  return std::make_tuple(date.year, date.month, date.day);
}

std::string isoDate(platform::CalendarDate date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string padded(std::string text, std::size_t width, bool right) {
  if (text.size() >= width) return text;
  std::string blanks(width - text.size(), ' ');
  return right ? blanks + text : text + blanks;
}

std::string historyCsv(const std::vector<std::string>& columns,
                       const std::vector<HistoryRow>& rows) {
  // Appended piece by piece: GCC 12 at -O2 warns falsely (-Wrestrict) of a
  // literal + a temporary.
  std::string out;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i) out += ',';
    out += csvField(columns[i]);
  }
  out += "\r\n";
  for (const HistoryRow& row : rows) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i) out += ',';
      out += csvField(i < row.fields.size() ? row.fields[i] : "");
    }
    out += "\r\n";
  }
  return out;
}

std::string historyJson(const std::vector<HistoryRow>& rows) {
  std::string out = "[";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const HistoryRow& row = rows[r];
    out += r ? ",\n  {" : "\n  {";
    out += "\"date\": " + jsonString(row.date) + ", \"time\": " + jsonString(row.time) +
           ", \"event\": " + jsonString(row.event) +
           ", \"save_mode\": " + jsonString(row.saveMode) +
           ", \"closed\": " + (row.closed.empty() ? "null" : jsonString(row.closed)) +
           ",\n   \"slots\": [";
    for (int slot = 1; slot <= board::kSlotCount; ++slot) {
      out += std::string(slot > 1 ? ",\n    " : "\n    ") + "{\"slot\": " + std::to_string(slot) +
             ", \"key\": \"" + std::string(board::kSlotKeys[slot]) +
             "\", \"month\": " + figureText(row.figures.monthCount[slot]) +
             ", \"year_to_date\": " + figureText(row.figures.yearToDateCount[slot]) + "}";
    }
    out += "]}";
  }
  return out + (rows.empty() ? "]\n" : "\n]\n");
}

std::string closingTable(const std::vector<HistoryRow>& rows) {
  std::vector<const HistoryRow*> closings;
  for (const HistoryRow& row : rows)
    if (row.event == board::kMonthClosedEvent || row.event == board::kYearClosedEvent)
      closings.push_back(&row);
  if (closings.empty()) return "No month has been closed in the history.\n";
  constexpr std::size_t kKeyWidth = 32, kFigureWidth = 12;
  std::string out = "slot  " + padded("name", kKeyWidth, false);
  for (const HistoryRow* row : closings)
    out += padded(row->event == board::kYearClosedEvent ? "year " + row->closed : row->closed,
                  kFigureWidth, true);
  out += "\n";
  for (int slot = 1; slot <= board::kSlotCount; ++slot) {
    out += padded(std::to_string(slot), 4, true) + "  " +
           padded(std::string(board::kSlotKeys[slot]), kKeyWidth, false);
    for (const HistoryRow* row : closings) {
      float figure = row->event == board::kYearClosedEvent ? row->figures.yearToDateCount[slot]
                                                           : row->figures.monthCount[slot];
      out += padded(figureText(figure), kFigureWidth, true);
    }
    out += "\n";
  }
  return out;
}

}  // namespace

std::vector<HistoryRow> rowsSince(const board::History& history,
                                  std::optional<platform::CalendarDate> since) {
  if (!since) return history.rows;
  std::vector<HistoryRow> rows;
  for (const HistoryRow& row : history.rows) {
    std::optional<platform::CalendarDate> date = board::rowDate(row.date);
    if (date && dateKey(*date) >= dateKey(*since)) rows.push_back(row);
  }
  return rows;
}

std::vector<DayFigure> perDay(const std::vector<HistoryRow>& rows, int slot) {
  std::map<std::tuple<int, int, int>, DayFigure> days;
  float before = 0;
  for (const HistoryRow& row : rows) {
    if (row.event == board::kMonthClosedEvent) {
      before = 0;
      continue;
    }
    if (row.event != board::kRunEvent) continue;
    std::optional<platform::CalendarDate> date = board::rowDate(row.date);
    if (!date) continue;
    float month = row.figures.monthCount[slot];
    float since = month >= before ? month - before : month;
    before = month;
    DayFigure& day = days[dateKey(*date)];
    day.date = *date;
    day.count += since;
  }
  std::vector<DayFigure> series;
  for (const auto& [key, day] : days) series.push_back(day);
  return series;
}

std::vector<DayFigure> callsPerDay(const std::vector<HistoryRow>& rows) {
  return perDay(rows, board::kCallsSlot);
}

std::string formatHistory(const std::vector<std::string>& columns,
                          const std::vector<HistoryRow>& rows, Format format) {
  switch (format) {
    case Format::Csv:
      return historyCsv(columns, rows);
    case Format::Json:
      return historyJson(rows);
    case Format::Table:
    case Format::Prometheus:
    case Format::Html:
      break;
  }
  return closingTable(rows);
}

std::string formatCallsPerDay(const std::vector<DayFigure>& days, Format format) {
  std::string out;
  switch (format) {
    case Format::Csv:
      out = "date,calls\r\n";
      for (const DayFigure& day : days)
        out += isoDate(day.date) + "," + figureText(day.count) + "\r\n";
      return out;
    case Format::Json:
      out = "[";
      for (std::size_t i = 0; i < days.size(); ++i)
        out += std::string(i ? ",\n  " : "\n  ") + "{\"date\": \"" + isoDate(days[i].date) +
               "\", \"calls\": " + figureText(days[i].count) + "}";
      return out + (days.empty() ? "]\n" : "\n]\n");
    case Format::Table:
    case Format::Prometheus:
    case Format::Html:
      break;
  }
  out = "date              calls\n";
  for (const DayFigure& day : days)
    out += isoDate(day.date) + padded(figureText(day.count), 13, true) + "\n";
  return out;
}

std::optional<platform::CalendarDate> parseDateOption(std::string_view text) {
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    std::string dos = std::string(text.substr(5, 2)) + "-" + std::string(text.substr(8, 2)) + "-" +
                      std::string(text.substr(0, 4));
    return board::rowDate(dos);
  }
  return board::rowDate(text);
}

}  // namespace tallystats
