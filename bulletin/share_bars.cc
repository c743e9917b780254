// The bars of page two. A bar sets a row's share of its group in the month
// (m) against its share in the year to date (y) in one run of cells: "@25@"
// and the cells both shares cover, then "@05@" and the cells only m covers,
// or "@02@" and the cells only y covers (in lower half blocks). The wide bar
// has 66 cells to the whole group, the hour cell 28.
#include "bulletin/share_bars.h"

#include <cstdint>
#include <string>

#include "bulletin/bulletin_text.h"
#include "platform/failure.h"
#include "textio/template.h"
#include "textio/text_ops.h"

namespace bulletin {

using platform::atStep;
using textio::Extended;

namespace {

struct BarStyle {
  float scale;
  // The wide bar floors its excess; the hour cell rounds it as its common
  // length, halves to even.
  bool floorExcess;
  std::string_view templateText;
  bool endLine;
  int sharesStep;
  int equalStep;
  int monthGreaterStep;
  int yearGreaterStep;
};

// A blank, a 72-character text field, "@0B@", a 2-character field: a bar
// text longer than 72 characters loses its end.
constexpr std::string_view kShareBarTemplate =
    " \\                                                                      \\@0B@\\\\";
static_assert(kShareBarTemplate.size() == 1 + 72 + 4 + 2);
constexpr std::string_view kHourBarTemplate = "\\                             \\@0B@\\\\";
static_assert(kHourBarTemplate.size() == 31 + 4 + 2);

constexpr BarStyle kShareBar{.scale = 66.0f,
                             .floorExcess = true,
                             .templateText = kShareBarTemplate,
                             .endLine = true,
                             .sharesStep = kShareBarSharesStep,
                             .equalStep = kShareBarEqualStep,
                             .monthGreaterStep = kShareBarMonthGreaterStep,
                             .yearGreaterStep = kShareBarYearGreaterStep};
constexpr BarStyle kHourBar{.scale = 28.0f,
                            .floorExcess = false,
                            .templateText = kHourBarTemplate,
                            .endLine = false,
                            .sharesStep = kHourBarSharesStep,
                            .equalStep = kHourBarEqualStep,
                            .monthGreaterStep = kHourBarMonthGreaterStep,
                            .yearGreaterStep = kHourBarYearGreaterStep};

void writeBar(textio::TextWriter& writer, const BarStyle& style, float monthCount,
              float yearToDateCount, float monthTotal, float yearToDateTotal) {
  // The shares stay in extended precision: 1 call of 56 then makes exactly
  // half a cell of the hour bar, which rounds to the even 0.
  Extended monthShare = 0;
  Extended yearShare = 0;
  std::int16_t commonLength = 0;
  atStep(style.sharesStep, [&] {
    monthShare = quotientOrZero(monthCount, monthTotal);
    yearShare = quotientOrZero(yearToDateCount, yearToDateTotal);
    Extended smaller = monthShare < yearShare ? monthShare : yearShare;
    commonLength = textio::toWhole(smaller * Extended(style.scale));
  });

  bool yearGreater = monthShare < yearShare;
  int step = yearGreater              ? style.yearGreaterStep
             : monthShare > yearShare ? style.monthGreaterStep
                                      : style.equalStep;
  atStep(step, [&] {
    Extended excess =
        (yearGreater ? yearShare - monthShare : monthShare - yearShare) * Extended(style.scale);
    std::int16_t excessLength =
        textio::toWhole(style.floorExcess ? textio::floorValue(excess) : excess);
    std::string barText = "@25@" + textio::repeatCharacter(commonLength, kUpperHalfBlock);
    barText += yearGreater ? "@02@" + textio::repeatCharacter(excessLength, kLowerHalfBlock)
                           : "@05@" + textio::repeatCharacter(excessLength, kUpperHalfBlock);
    textio::fillTemplate(writer, style.templateText, {std::string_view(barText), kVerticalBar},
                         style.endLine);
  });
}

}  // namespace

void writeShareBar(textio::TextWriter& writer, float monthCount, float yearToDateCount,
                   float& monthTotal, float& yearToDateTotal) {
  // The stand-in stays in the caller's totals: the rows after it in the
  // same group divide their percentages by it too.
  if (!(monthTotal > 0)) monthTotal = kEmptyTotal;
  if (!(yearToDateTotal > 0)) yearToDateTotal = kEmptyTotal;
  writeBar(writer, kShareBar, monthCount, yearToDateCount, monthTotal, yearToDateTotal);
}

void writeHourBar(textio::TextWriter& writer, float monthCount, float yearToDateCount,
                  float monthTotal, float yearToDateTotal) {
  writeBar(writer, kHourBar, monthCount, yearToDateCount, monthTotal, yearToDateTotal);
}

}  // namespace bulletin
