// The bars of page two of the bulletin, each setting a row's share of its
// group in the month against its share in the year to date.
#pragma once

#include "textio/text_writer.h"

namespace analyzer {

// The wide bar that completes a row, line ended. A total not greater than 0
// is replaced by 0.000001 and the replacement stays in the caller's total.
void writeShareBar(textio::TextWriter& writer, float monthCount, float yearToDateCount,
                   float& monthTotal, float& yearToDateTotal);

// One hour cell, line left open; totals used as they stand.
void writeHourBar(textio::TextWriter& writer, float monthCount, float yearToDateCount,
                  float monthTotal, float yearToDateTotal);

}  // namespace analyzer
