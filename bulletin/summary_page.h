// Page one of the bulletin: the call, log-on and log-off counts beside the
// activity counters, written from the bulletin copy of the table.
#pragma once

#include "board/stat_table.h"
#include "platform/host.h"
#include "textio/config.h"
#include "textio/text_writer.h"

namespace bulletin {

using board::StatTable;

// Page one, 23 lines, ending in "@PAUSE@", into the freshly opened bulletin
// writer. today gives the day of the month.
void writeSummaryPage(textio::TextWriter& writer, const StatTable& copy,
                      const textio::Config& config, platform::CalendarDate today);

}  // namespace bulletin
