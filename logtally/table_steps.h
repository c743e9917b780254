// logtally's side of the statistics table: the load at its step labels and
// the save with its roll-over. The table, its load, the call total and the
// bulletin copy are board/stat_table.h's, shared with tallystats.
#pragma once

#include <string_view>

#include "board/slots.h"
#include "board/stat_table.h"
#include "logtally/step_labels.h"
#include "platform/files.h"
#include "platform/host.h"

namespace logtally {

using board::kSlotCount;
using board::makeBulletinCopy;
using board::StatTable;
using board::takeCallTotal;

struct ProgressDisplay;

// Reads 140 numbers, month then year to date for slots 1 to 70.
inline StatTable loadStatTable(platform::SystemCalls& calls, std::string_view statsPath) {
  return board::loadStatTable(calls, statsPath, kLoadCloseStep);
}

// Writes the statistics file by the "D" rule and the month and year roll-over,
// showing the save step's status texts; with a history (board/history.h),
// the history first. leftovers: what the history's save may do with the
// temporaries of killed runs (Remove only under the board lock).
void saveStatTable(platform::Host& host, ProgressDisplay& display, const StatTable& table,
                   std::string_view statsPath, std::string_view saveMode,
                   platform::Leftovers leftovers = platform::Leftovers::Keep);

}  // namespace logtally
