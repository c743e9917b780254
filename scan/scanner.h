// The activity-log scan: every line is tested for the counted texts, in a
// fixed order, and counted into the month counts of the working table.
#pragma once

#include <string_view>

#include "board/stat_table.h"
#include "platform/system_calls.h"
#include "scan/scan_progress.h"

namespace scan {

using board::StatTable;

struct ScanSpread;

// The step labels that a failure of the scan carries, logtally's as its other
// labels (logtally/step_labels.h): opening the activity log and taking its
// length; reading and counting its lines; closing it.
inline constexpr int kLogOpenStep = 1200;
inline constexpr int kLogScanStep = 1201;
inline constexpr int kLogCloseStep = 1890;

// Opens the log, counts every line into table, reports progress after each
// line; a long log on the cores that hostScanSpread gives (piece_scan.h).
void scanActivityLog(platform::SystemCalls& calls, ScanProgress& progress, std::string_view logPath,
                     StatTable& table);
// The same on the cores that spread gives.
void scanActivityLog(platform::SystemCalls& calls, ScanProgress& progress, std::string_view logPath,
                     StatTable& table, const ScanSpread& spread);

// The straightforward rules applied to one whole line: the reference that the
// streaming scan must agree with.
void countLine(std::string_view line, StatTable& table);

}  // namespace scan
