#include "tallystats/figure_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace tallystats {

namespace {

// The first float written with an exponent.
constexpr float kExponentFrom = 1e16f;

}  // namespace

std::string figureText(float value) {
  if (value == 0) return "0";  // -0 as well
  // The fixed form of the smallest subnormal has 45 places; a float's
  // scientific form at most 15 characters.
  char text[64];
  std::chars_format form =
      std::fabs(value) < kExponentFrom ? std::chars_format::fixed : std::chars_format::scientific;
  std::to_chars_result written = std::to_chars(text, text + sizeof text, value, form);
  if (written.ec != std::errc()) return "0";
  return std::string(text, written.ptr);
}

}  // namespace tallystats
