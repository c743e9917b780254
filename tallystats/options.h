// The command line of tallystats.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/system_date.h"
#include "tallystats/formats.h"

namespace tallystats {

inline constexpr std::string_view kUsage =
    "Usage: tallystats [--format=table|json|csv|prometheus|html] [--stats FILE]\n"
    "                  [--board NAME] [--output FILE] [--last-run=complete|failed]\n"
    "       tallystats --history [--since DATE] [--format=table|json|csv] [--stats FILE]\n"
    "       tallystats --calls-per-day [--since DATE] [--format=table|json|csv]\n"
    "       tallystats --start-history [--stats FILE]\n"
    "Prints a board's statistics for programs: each of the 70 slots with its\n"
    "key, the month and year to date as the last bulletin showed them, and the\n"
    "counts the statistics file holds. By default the board is the one that\n"
    "STATCFG.ZOV in the current directory describes; its log is read when the\n"
    "figures need it; where the board keeps a history, the figures are its last\n"
    "run's. Nothing on the board is written but by --start-history.\n"
    "\n"
    "  --format=FORMAT   table (the default), json, csv, prometheus (the\n"
    "                    text format of node_exporter's textfile collector)\n"
    "                    or html (a self-contained page of charts)\n"
    "  --stats FILE      only this statistics file; the shown figures then\n"
    "                    only where the file alone gives them\n"
    "  --board NAME      the board label of the metrics and the page's title\n"
    "                    (default: the title in STATCFG.ZOV); needed with\n"
    "                    --stats for prometheus\n"
    "  --output FILE     write FILE through a temporary and a rename instead\n"
    "                    of the standard output\n"
    "  --last-run=HOW    with prometheus and --output: the metrics also say how\n"
    "                    the last run ended (complete or failed); after a failed\n"
    "                    run the figures of FILE stand as the last complete run\n"
    "                    left them\n"
    "  --history         the board's history instead: its rows (csv, json) or\n"
    "                    the closing figures month by month (table)\n"
    "  --calls-per-day   the calls of each day that had a run, from the history\n"
    "  --since DATE      only rows from DATE on (2026-12-01 or 12-01-2026)\n"
    "  --start-history   create the history beside the statistics file: from\n"
    "                    then on the board keeps one (delete it to stop)\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Exit status: 0 when the figures were written, 1 when a file is rejected\n"
    "as a run would reject it or the output cannot be written, 2 for a bad\n"
    "command line.\n";

struct Options {
  bool help = false;
  bool version = false;
  Format format = Format::Table;
  std::optional<std::string> statsFile;
  std::optional<std::string> board;
  std::optional<std::string> output;
  bool history = false;
  bool callsPerDay = false;
  bool startHistory = false;
  std::optional<platform::CalendarDate> since;
  std::optional<bool> lastRunComplete;  // --last-run
};

struct ParsedOptions {
  std::optional<Options> options;
  std::string error;  // why there are none
};

// args without the program name.
ParsedOptions parseOptions(std::span<const std::string_view> args);

}  // namespace tallystats
