// The activity-log scan: every line is tested for the counted texts, in a
// fixed order, and counted into the month counts of the working table.
#pragma once

#include <string_view>

#include "analyzer/stat_table.h"
#include "platform/system_calls.h"

namespace analyzer {

struct ProgressDisplay;

// Opens the log, counts every line into table, shows progress after each line.
void scanActivityLog(platform::SystemCalls& calls, ProgressDisplay& display,
                     std::string_view logPath, StatTable& table);

// The straightforward rules applied to one whole line: the reference that the
// streaming scan must agree with.
void countLine(std::string_view line, StatTable& table);

}  // namespace analyzer
