// Implementation details: the board's history is a CSV file (RFC 4180, UTF-8,
// CR LF line ends) beside the statistics file, the same name with the
// extension .CSV, that a board keeps by creating it with only its header
// line. One row per event, appended:
// - "run", for every complete run, with the figures its bulletin showed;
// - "month_closed", when a roll-over closes a month: that month's final
//   counts and the year to date that includes them;
// - "year_closed", when a roll-over closes a year: the same figures, the
//   year's final ones, before the year is set to 0.
// The rows of one run follow its "run" row in that order, and "closed" names
// what they close ("2026-11", "2026").
//
// Columns: date (the run's "mm-dd-yyyy"), time (ISO 8601 local time with its
// offset), event, save_mode, closed, KEY_month and KEY_year_to_date for the
// 70 keys of board/slots.h, loaded_digest and saved_digest: the digests of
// the statistics file as the run loaded it and as it saved it. Readers find
// columns by name and ignore those they do not know; a writer writes rows in
// the columns of the file's own header.
//
// Consistency: a run's rows are in the history before its statistics file is
// saved. A statistics file whose digest is the last rows' loaded_digest (and
// not their saved_digest) therefore means that those rows never committed:
// every reader leaves them out and the next writer cuts them off, as it cuts
// a torn last row (one without its line end, or with too few fields). A file
// that matches neither digest was written by someone else (tallyclear, a
// restore): the rows stand.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/stat_table.h"
#include "platform/system_date.h"

namespace board {

// The history file of a statistics file: its DOS path with the extension
// .CSV in place of its own (or added, where it has none); .csv for a name
// in small letters.
std::string historyPathOf(std::string_view statsPath);

// The header line, CR LF included.
std::string historyHeader();

// Whether bytes begin with the header's first columns: a file that does not
// is not a history, whatever its name.
bool beginsAsHistory(std::string_view bytes);

inline constexpr std::string_view kRunEvent = "run";
inline constexpr std::string_view kMonthClosedEvent = "month_closed";
inline constexpr std::string_view kYearClosedEvent = "year_closed";

struct HistoryRow {
  std::string date;  // "mm-dd-yyyy"
  std::string time;  // "2026-12-01T10:00:00+01:00"
  std::string event;
  std::string saveMode;  // UTF-8
  std::string closed;
  // Each slot's two figures; a figure the row does not give is 0.
  StatTable figures;
  std::string loadedDigest;
  std::string savedDigest;
  // The fields as read, in the file's columns (empty for a row made here).
  std::vector<std::string> fields;
};

struct History {
  std::vector<std::string> columns;  // the file's header
  std::vector<HistoryRow> rows;      // the committed rows, in file order
  // The file's bytes that stand: everything before a torn row and the rows
  // that never committed.
  std::size_t standingBytes = 0;
  bool cut = false;  // whether anything after standingBytes was left out
};

// The history in bytes (which beginsAsHistory), given the digest of the
// statistics file that stands beside it now.
History readHistory(std::string_view bytes, std::string_view statsDigest);

// The digest that the rows carry: 64-bit FNV-1a of the file's bytes, in 16
// lower-case hexadecimal digits.
std::string statsDigest(std::string_view statsFileBytes);

// A row in the given columns, CR LF included.
std::string historyRowText(const HistoryRow& row, const std::vector<std::string>& columns);

// "2026-12-01T10:00:00+01:00".
std::string isoLocalTimeText(const platform::LocalTime& time);

// The seconds since 1970-01-01 UTC of a row's time, nothing for a text that
// is not the form isoLocalTimeText writes.
std::optional<std::int64_t> unixSecondsOf(std::string_view isoTime);

// The date of a row's "mm-dd-yyyy", nothing for any other text.
std::optional<platform::CalendarDate> rowDate(std::string_view dateText);

// What a save decides from the history and the run's date.
struct RollOverDecision {
  bool closesMonth = false;
  bool closesYear = false;
  int closedYear = 0;   // where closesMonth
  int closedMonth = 0;  // 1 to 12, where closesMonth
};

// With rows, the first run in a later month than the latest row's closes that
// month, and in a later year that year too; a run in the same month or
// before it (a clock gone back) closes nothing. Without rows, the rule of a
// board without a history: the 1st closes the month before, 1 January the
// year too.
RollOverDecision decideRollOver(const History& history, platform::CalendarDate today);

// "2026-11" for a month, "2026" for a year.
std::string closedMonthText(int year, int month);
std::string closedYearText(int year);

}  // namespace board
