// The activity-log scan: every line is tested for the counted texts, in a
// fixed order, and counted into the month counts of the working table.
#pragma once

#include <string_view>

#include "analyzer/stat_table.h"
#include "platform/system_calls.h"

namespace analyzer {

struct ProgressDisplay;
struct ScanSpread;

// Opens the log, counts every line into table, shows progress after each
// line; a long log on the cores that hostScanSpread gives (piece_scan.h).
void scanActivityLog(platform::SystemCalls& calls, ProgressDisplay& display,
                     std::string_view logPath, StatTable& table);
// The same on the cores that spread gives.
void scanActivityLog(platform::SystemCalls& calls, ProgressDisplay& display,
                     std::string_view logPath, StatTable& table, const ScanSpread& spread);

// The straightforward rules applied to one whole line: the reference that the
// streaming scan must agree with.
void countLine(std::string_view line, StatTable& table);

}  // namespace analyzer
