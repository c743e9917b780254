// The forms in which tallystats writes a board's figures. Each is made
// whole in memory (a few KiB) and written at once.
//
// json: one object; "schema_version" 1, "board" (configuration field 1 in
// UTF-8, or null), "statistics_file_updated" (ISO 8601 UTC, or null),
// "save_mode" (or null), "month_shown" and "year_to_date_shown" (booleans),
// "note" (why a shown figure is absent, or null) and "slots", an array of 70
// objects with "slot", "key", "month", "year_to_date", "stored_month" and
// "stored_year_to_date"; an absent shown figure is null.
// csv: RFC 4180, CR LF line ends, the header row and one row a slot; an
// absent shown figure is an empty field.
// prometheus: the text exposition format as node_exporter's textfile
// collector reads it: gauges with the labels slot, key and board, HELP texts
// that are the same for every board (it drops a second file whose HELP
// differs), no sample timestamps (it skips a file that has them); an absent
// figure has no sample.
// html: a page of charts (tallystats/chart_page.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tallystats/figures.h"

namespace tallystats {

enum class Format { Table, Json, Csv, Prometheus, Html };

// What the command line, the usage and the error texts say of each format, in
// the order they list them; formatFigures writes each (a format it leaves out
// of its switch fails the build).
struct FormatForm {
  Format format;
  std::string_view name;  // --format=NAME
  std::string_view help;  // after the name in the usage, or empty
  bool ofHistory;         // also writes --history and --calls-per-day
};

inline constexpr std::array<FormatForm, 5> kFormatForms{{
    {Format::Table, "table", "(the default)", true},
    {Format::Json, "json", "", true},
    {Format::Csv, "csv", "", true},
    {Format::Prometheus, "prometheus", "(the text format of node_exporter's textfile collector)",
     false},
    {Format::Html, "html", "(a self-contained page of charts)", false},
}};

// "table, json, csv, prometheus or html"; with historyOnly, those of --history.
std::string formatNames(bool historyOnly = false);

// How the board's last run ended, for the metrics that monitoring alerts on.
struct RunReport {
  bool complete = false;
  std::int64_t endedAt = 0;  // seconds since 1970-01-01 UTC
};

// board: the board label of the metrics and the page's title (UTF-8). With
// report (Prometheus only) the metrics also say how the last run ended.
std::string formatFigures(const BoardFigures& figures, Format format, std::string_view board,
                          const std::optional<RunReport>& report = std::nullopt);

// The metrics after a failed run: previous, the last metrics written (empty
// where there are none), with its run families replaced by report's, so that
// the last complete run's figures and time stand as they were.
std::string failedRunMetrics(std::string_view previous, const RunReport& report,
                             std::string_view board);

// Days since 1970-01-01 of a date, and the date of such a day.
std::int64_t daysSinceEpoch(platform::CalendarDate date);
platform::CalendarDate dateOfDay(std::int64_t days);

// UTC, "2026-03-12T09:30:00Z".
std::string isoUtcText(std::int64_t unixSeconds);

// A label value as the exposition format writes it: \ " and line feed escaped.
std::string escapedLabelValue(std::string_view utf8);

}  // namespace tallystats
