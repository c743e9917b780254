// The bulletin: a display file of three screens in the BBS host's
// display-code language, written from the bulletin copy of the table.
#pragma once

#include "analyzer/stat_table.h"
#include "platform/host.h"
#include "textio/config.h"
#include "textio/text_writer.h"

namespace analyzer {

// Page one, 23 lines, ending in "@PAUSE@", into the freshly opened bulletin
// writer. today gives the day of the month.
void writeSummaryPage(textio::TextWriter& writer, const StatTable& copy,
                      const textio::Config& config, platform::CalendarDate today);

// Page two, 38 lines, the end of the bulletin; the caller closes the writer.
// Adds slot 2's counts into slot 1 of the copy.
void writeActivityPage(textio::TextWriter& writer, StatTable& copy, const textio::Config& config);

// The wide bar that completes a row, line ended. A total not greater than 0
// is replaced by 0.000001 and the replacement stays in the caller's total.
void writeShareBar(textio::TextWriter& writer, float monthCount, float yearToDateCount,
                   float& monthTotal, float& yearToDateTotal);

// One hour cell, line left open; totals used as they stand.
void writeHourBar(textio::TextWriter& writer, float monthCount, float yearToDateCount,
                  float monthTotal, float yearToDateTotal);

}  // namespace analyzer
