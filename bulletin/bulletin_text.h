// What both bulletin pages share: the code page 437 frame characters, the
// title line and the arithmetic of their percentages.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "board/stat_table.h"
#include "textio/config.h"
#include "textio/extended.h"
#include "textio/float_store.h"
#include "textio/text_ops.h"
#include "textio/text_writer.h"

namespace bulletin {

using board::kSlotCount;
using board::StatTable;

inline constexpr std::string_view kVerticalBar = "\xB3";  // │
inline constexpr char kDoubleLine = '\xCD';               // ═
inline constexpr char kUpperHalfBlock = '\xDF';           // ▀
inline constexpr char kLowerHalfBlock = '\xDC';           // ▄

// The totals of a group whose count is 0 stand in for it in the wide bars
// and in the summary page's failure and logoff blocks, so that every share of
// an empty group comes out 0: the 32-bit float nearest to one millionth.
inline constexpr float kEmptyTotal = 0.000001f;

// A quotient whose divisor is 0 is 0: a freshly cleared statistics file has
// 0 in every divisor, and its bulletin must still show sensible figures.
inline textio::Extended quotientOrZero(textio::Extended dividend, textio::Extended divisor) {
  return divisor == 0 ? textio::Extended(0) : dividend / divisor;
}

// The quotient first, then the product with 100, each in extended precision,
// floored after: 53 of 100 gives 52, where doubles would give 53.
inline float wholePercentage(float count, float divisor) {
  return textio::storeFloat(
      textio::floorValue(quotientOrZero(count, divisor) * textio::Extended(100.0f)));
}

// The sum of the counts of slots first to last, added in slot order.
inline float slotSum(const std::array<float, kSlotCount + 1>& counts, int first, int last) {
  textio::Extended sum = 0;
  for (int slot = first; slot <= last; ++slot) sum += counts[slot];
  return textio::storeFloat(sum);
}

// The title lines: the version text, the first 8 characters of the title,
// and the host's date code.
inline void writeTitleLine(textio::TextWriter& writer, std::string_view versionText,
                           const textio::Config& config) {
  writer.writeText(versionText);
  writer.writeText(textio::leftmost(config.titleText, 8));
  writer.writeText(" - @DATE@ @0B@");
  writer.endLine();
}

// A frame's top or bottom: 38 double lines either side of the middle.
// Built by appending: GCC 12 warns falsely (-Wrestrict) where a short text is
// put in front of a temporary string.
inline void writeFrameLine(textio::TextWriter& writer, char left, char middle, char right) {
  std::string line(1, left);
  line += textio::repeatCharacter(38, kDoubleLine);
  line += middle;
  line += textio::repeatCharacter(37, kDoubleLine);
  line += right;
  writer.writeText(line);
  writer.endLine();
}

// "╞", 76 double lines, "╡": the line between two blocks of rows.
inline void writeDividerLine(textio::TextWriter& writer) {
  writer.writeText("@0B@\xC6" + textio::repeatCharacter(76, kDoubleLine) + "\xB5");
  writer.endLine();
}

}  // namespace bulletin
