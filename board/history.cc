#include "board/history.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <tuple>
#include <utility>

#include "board/figure_text.h"
#include "board/slots.h"

namespace board {

namespace {

constexpr std::string_view kMonthSuffix = "_month";
constexpr std::string_view kYearToDateSuffix = "_year_to_date";

std::vector<std::string> historyColumns() {
  std::vector<std::string> columns{"date", "time", "event", "save_mode", "closed"};
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    columns.push_back(std::string(kSlotKeys[slot]) + std::string(kMonthSuffix));
    columns.push_back(std::string(kSlotKeys[slot]) + std::string(kYearToDateSuffix));
  }
  columns.push_back("loaded_digest");
  columns.push_back("saved_digest");
  return columns;
}

// The first columns, which every history begins with whatever keys follow.
constexpr std::string_view kHeaderStart = "date,time,event,save_mode,";

std::string csvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// One record of RFC 4180 from bytes at position; end is past its line end.
// False for a record that the bytes end inside (no line end after it).
bool readRecord(std::string_view bytes, std::size_t position, std::vector<std::string>& fields,
                std::size_t& end) {
  fields.assign(1, "");
  bool quoted = false;
  for (std::size_t i = position; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (quoted) {
      if (c != '"') {
        fields.back() += c;
      } else if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c == '\n' || (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) {
      end = i + (c == '\r' ? 2 : 1);
      return true;
    } else if (c != '\r') {
      fields.back() += c;
    }
  }
  return false;
}

float figureOf(const std::string& text) {
  float value = 0;
  const char* first = text.data();
  if (!text.empty() && text[0] == '+') ++first;
  std::from_chars(first, text.data() + text.size(), value);
  return value;
}

HistoryRow rowOf(const std::vector<std::string>& fields, const std::vector<std::string>& columns) {
  static const std::map<std::string, int> slotOfMonthColumn = [] {
    std::map<std::string, int> map;
    for (int slot = 1; slot <= kSlotCount; ++slot)
      map[std::string(kSlotKeys[slot]) + std::string(kMonthSuffix)] = slot;
    return map;
  }();
  static const std::map<std::string, int> slotOfYearColumn = [] {
    std::map<std::string, int> map;
    for (int slot = 1; slot <= kSlotCount; ++slot)
      map[std::string(kSlotKeys[slot]) + std::string(kYearToDateSuffix)] = slot;
    return map;
  }();
  HistoryRow row;
  row.fields = fields;
  for (std::size_t i = 0; i < columns.size() && i < fields.size(); ++i) {
    const std::string& name = columns[i];
    const std::string& value = fields[i];
    if (name == "date") {
      row.date = value;
    } else if (name == "time") {
      row.time = value;
    } else if (name == "event") {
      row.event = value;
    } else if (name == "save_mode") {
      row.saveMode = value;
    } else if (name == "closed") {
      row.closed = value;
    } else if (name == "loaded_digest") {
      row.loadedDigest = value;
    } else if (name == "saved_digest") {
      row.savedDigest = value;
    } else if (auto month = slotOfMonthColumn.find(name); month != slotOfMonthColumn.end()) {
      row.figures.monthCount[month->second] = figureOf(value);
    } else if (auto year = slotOfYearColumn.find(name); year != slotOfYearColumn.end()) {
      row.figures.yearToDateCount[year->second] = figureOf(value);
    }
  }
  return row;
}

struct RowSpan {
  HistoryRow row;
  std::size_t start;
};

}  // namespace

std::string historyPathOf(std::string_view statsPath) {
  std::size_t nameStart = statsPath.find_last_of("\\/:");
  nameStart = nameStart == std::string_view::npos ? 0 : nameStart + 1;
  std::size_t dot = statsPath.find('.', nameStart);
  std::string_view name = statsPath.substr(nameStart, dot - nameStart);
  // A name written in small letters gets its extension so, as a new file
  // gets its name as written.
  bool small = name.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string_view::npos &&
               name.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string_view::npos;
  return std::string(statsPath.substr(0, dot)) + (small ? ".csv" : ".CSV");
}

std::string historyHeader() {
  std::string line;
  for (const std::string& column : historyColumns()) line += (line.empty() ? "" : ",") + column;
  return line + "\r\n";
}

bool beginsAsHistory(std::string_view bytes) { return bytes.starts_with(kHeaderStart); }

History readHistory(std::string_view bytes, std::string_view digest) {
  History history;
  std::size_t position = 0;
  if (!readRecord(bytes, 0, history.columns, position)) {
    // A header that was never finished: only the one we write can be that.
    history.columns = historyColumns();
    history.cut = !bytes.empty();
    return history;
  }
  std::vector<RowSpan> rows;
  std::vector<std::string> fields;
  std::size_t end = position;
  history.standingBytes = position;
  while (position < bytes.size()) {
    if (!readRecord(bytes, position, fields, end)) break;
    // A row short of fields was cut short and finished by another writer's
    // line end: no writer of ours leaves one, so it is skipped, not cut.
    if (fields.size() >= history.columns.size())
      rows.push_back({rowOf(fields, history.columns), position});
    position = end;
    history.standingBytes = end;
  }
  history.cut = history.standingBytes < bytes.size();

  // The last run's rows share its digests; they stand unless the statistics
  // file is still the one that run loaded.
  if (!rows.empty()) {
    const std::string loaded = rows.back().row.loadedDigest;
    const std::string saved = rows.back().row.savedDigest;
    if (saved != digest && loaded == digest && loaded != saved) {
      while (!rows.empty() && rows.back().row.loadedDigest == loaded &&
             rows.back().row.savedDigest == saved) {
        history.standingBytes = rows.back().start;
        rows.pop_back();
      }
      history.cut = true;
    }
  }
  for (RowSpan& span : rows) history.rows.push_back(std::move(span.row));
  return history;
}

std::string statsDigest(std::string_view statsFileBytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : statsFileBytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

std::string historyRowText(const HistoryRow& row, const std::vector<std::string>& columns) {
  std::map<std::string, std::string> values{
      {"date", row.date},
      {"time", row.time},
      {"event", row.event},
      {"save_mode", row.saveMode},
      {"closed", row.closed},
      {"loaded_digest", row.loadedDigest},
      {"saved_digest", row.savedDigest},
  };
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    values[std::string(kSlotKeys[slot]) + std::string(kMonthSuffix)] =
        figureText(row.figures.monthCount[slot]);
    values[std::string(kSlotKeys[slot]) + std::string(kYearToDateSuffix)] =
        figureText(row.figures.yearToDateCount[slot]);
  }
  std::string line;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) line += ',';
    auto value = values.find(columns[i]);
    if (value != values.end()) line += csvField(value->second);
  }
  return line + "\r\n";
}

std::string isoLocalTimeText(const platform::LocalTime& time) {
  int offset = time.utcOffsetMinutes;
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", time.date.year,
                time.date.month, time.date.day, time.hour, time.minute, time.second, sign,
                offset / 60, offset % 60);
  return text;
}

std::optional<std::int64_t> unixSecondsOf(std::string_view text) {
  // "2026-12-01T10:00:00+01:00"
  if (text.size() != 25 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || (text[19] != '+' && text[19] != '-') || text[22] != ':')
    return std::nullopt;
  bool digits = true;
  auto number = [&](std::size_t start, std::size_t length) {
    std::int64_t value = 0;
    for (std::size_t i = start; i < start + length; ++i) {
      if (text[i] < '0' || text[i] > '9') digits = false;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  std::int64_t year = number(0, 4), month = number(5, 2), day = number(8, 2);
  std::int64_t seconds = number(11, 2) * 3600 + number(14, 2) * 60 + number(17, 2);
  std::int64_t offset = (number(20, 2) * 60 + number(23, 2)) * 60 * (text[19] == '-' ? -1 : 1);
  if (!digits || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  // Days from 1970-01-01 of a proleptic Gregorian date.
  year -= month <= 2 ? 1 : 0;
  std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  std::int64_t yearOfEra = year - era * 400;
  std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  std::int64_t days = era * 146097 + dayOfEra - 719468;
  return days * 86400 + seconds - offset;
}

std::optional<platform::CalendarDate> rowDate(std::string_view text) {
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return std::nullopt;
  auto number = [&](std::size_t start, std::size_t length) -> int {
    int value = 0;
    for (std::size_t i = start; i < start + length; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  platform::CalendarDate date{number(6, 4), number(0, 2), number(3, 2)};
  if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31)
    return std::nullopt;
  return date;
}

RollOverDecision decideRollOver(const History& history, platform::CalendarDate today) {
  RollOverDecision decision;
  std::optional<platform::CalendarDate> latest;
  for (const HistoryRow& row : history.rows) {
    std::optional<platform::CalendarDate> date = rowDate(row.date);
    if (!date) continue;
    if (!latest || std::make_tuple(date->year, date->month, date->day) >
                       std::make_tuple(latest->year, latest->month, latest->day))
      latest = date;
  }
  if (!latest) {
    if (today.day != 1) return decision;
    decision.closesMonth = true;
    decision.closesYear = today.month == 1;
    decision.closedYear = today.month == 1 ? today.year - 1 : today.year;
    decision.closedMonth = today.month == 1 ? 12 : today.month - 1;
    return decision;
  }
  if (std::make_pair(today.year, today.month) <= std::make_pair(latest->year, latest->month))
    return decision;
  decision.closesMonth = true;
  decision.closesYear = today.year > latest->year;
  decision.closedYear = latest->year;
  decision.closedMonth = latest->month;
  return decision;
}

std::string closedMonthText(int year, int month) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d", year, month);
  return text;
}

std::string closedYearText(int year) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", year);
  return text;
}

}  // namespace board
