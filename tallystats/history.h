// What tallystats makes of a board's history (board/history.h): its rows in
// the three forms of --history, and the series of figures per day that the
// charts draw.
//
// --history, csv: the file's own header and its committed rows, each field
// as the file holds it (columns this program does not know included).
// json: an array of events, each {"date", "time", "event", "save_mode",
// "closed" (or null), "slots": [{"slot", "key", "month", "year_to_date"}]}.
// table: the closing figures month by month: a line per slot, a column per
// closed month (its final month count) and per closed year (its total).
//
// The series: each run's count since the run before it, put on the day of
// the run. A "run" row's month figure is the month so far by either save
// rule ("D": the saved month and this run's log; any other mode: the
// month's log), so the count since the run before is the difference; the
// month starts afresh after each "month_closed", and a figure below the one
// before means its count started again (a new log, a cleared file), so it
// counts whole. Days without a run have no entry.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "board/history.h"
#include "platform/system_date.h"
#include "tallystats/formats.h"

namespace tallystats {

struct DayFigure {
  platform::CalendarDate date;
  float count = 0;
};

// Rows from since on (all where since is empty); rows whose date cannot be
// read are left out once a since is given.
std::vector<board::HistoryRow> rowsSince(const board::History& history,
                                         std::optional<platform::CalendarDate> since);

// The series of slot per day, in date order, from rows in file order.
std::vector<DayFigure> perDay(const std::vector<board::HistoryRow>& rows, int slot);

// The calls per day: the series of slot 25.
std::vector<DayFigure> callsPerDay(const std::vector<board::HistoryRow>& rows);

// rows in format (not Prometheus); columns are the file's.
std::string formatHistory(const std::vector<std::string>& columns,
                          const std::vector<board::HistoryRow>& rows, Format format);

// The series as csv ("date,calls", ISO dates), json ([{"date", "calls"}])
// or a table.
std::string formatCallsPerDay(const std::vector<DayFigure>& days, Format format);

// "2026-12-01" or "12-01-2026".
std::optional<platform::CalendarDate> parseDateOption(std::string_view text);

}  // namespace tallystats
