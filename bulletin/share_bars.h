// The bars of page two of the bulletin, each setting a row's share of its
// group in the month against its share in the year to date.
#pragma once

#include "textio/text_writer.h"

namespace bulletin {

// The step labels of drawing a share bar, logtally's as its other labels
// (logtally/step_labels.h): its shares; equal shares; month share greater;
// year-to-date share greater.
inline constexpr int kShareBarSharesStep = 4200;
inline constexpr int kShareBarEqualStep = 4210;
inline constexpr int kShareBarMonthGreaterStep = 4220;
inline constexpr int kShareBarYearGreaterStep = 4240;
// Drawing an hour bar, the same four parts.
inline constexpr int kHourBarSharesStep = 4400;
inline constexpr int kHourBarEqualStep = 4410;
inline constexpr int kHourBarMonthGreaterStep = 4420;
inline constexpr int kHourBarYearGreaterStep = 4440;

// The wide bar that completes a row, line ended. A total not greater than 0
// is replaced by 0.000001 and the replacement stays in the caller's total.
void writeShareBar(textio::TextWriter& writer, float monthCount, float yearToDateCount,
                   float& monthTotal, float& yearToDateTotal);

// One hour cell, line left open; totals used as they stand.
void writeHourBar(textio::TextWriter& writer, float monthCount, float yearToDateCount,
                  float monthTotal, float yearToDateTotal);

}  // namespace bulletin
