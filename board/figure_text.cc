#include "board/figure_text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace board {

namespace {

// The first float written with an exponent.
constexpr float kExponentFrom = 1e16f;

}  // namespace

std::string figureText(float value) {
  if (value == 0) return "0";  // -0 as well
  // The shortest digits come from the exponent form; the fixed form of
  // to_chars would give a large whole number's exact digits instead.
  char text[32];
  std::to_chars_result written =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
  std::string scientific(text, written.ptr);
  if (std::fabs(value) >= kExponentFrom) return scientific;

  std::string out = value < 0 ? "-" : "";
  std::size_t e = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, e))
    if (c >= '0' && c <= '9') digits += c;
  int exponent = std::stoi(scientific.substr(e + 1));
  // digits[0] stands for 10 to the power exponent.
  if (exponent < 0) {
    out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else if (static_cast<std::size_t>(exponent) + 1 >= digits.size()) {
    out += digits + std::string(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
  } else {
    std::size_t point = static_cast<std::size_t>(exponent) + 1;
    out += digits.substr(0, point) + "." + digits.substr(point);
  }
  return out;
}

}  // namespace board
