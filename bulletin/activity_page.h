// Page two of the bulletin: calls by weekday, graphics mode, speed and hour,
// with their bars, written from the bulletin copy of the table.
#pragma once

#include "board/stat_table.h"
#include "textio/config.h"
#include "textio/text_writer.h"

namespace bulletin {

using board::StatTable;

// Page two, 38 lines, the end of the bulletin; the caller closes the writer.
// Adds slot 2's counts into slot 1 of the copy.
void writeActivityPage(textio::TextWriter& writer, StatTable& copy, const textio::Config& config);

}  // namespace bulletin
