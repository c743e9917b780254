// The DOS text form of numbers, and the decimal expansion it starts from.
#pragma once

#include <cstdint>
#include <string>

namespace textio {

// The value's decimal expansion correctly rounded to 16 significant digits,
// as printf("%.15e") gives it: digits holds exactly 16 digits (all "0" for
// zero) and the value's magnitude is 0.d1d2...d16 x 10^exponent10.
struct DecimalExpansion {
  bool negative;
  char digits[16];
  int exponent10;
};
DecimalExpansion decimalExpansion(double value);

// The text that writeNumber writes: sign place, digits, trailing blank.
// " 0 ", "-42 ", " .3333333 ", " 1.666667E-02 ", " 1E+07 ".
std::string numberText(float value);
std::string numberText(std::int16_t value);

}  // namespace textio
