#include "textio/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace textio {

DecimalExpansion decimalExpansion(double value) {
  DecimalExpansion result{};
  result.negative = std::signbit(value);
  double magnitude = std::fabs(value);
  if (magnitude == 0 || !std::isfinite(magnitude)) {
    std::memset(result.digits, '0', sizeof result.digits);
    result.exponent10 = 0;
    return result;
  }
  // "d.ddddddddddddddde+XXX": glibc rounds the exact binary value correctly.
  char text[40];
  std::snprintf(text, sizeof text, "%.15e", magnitude);
  result.digits[0] = text[0];
  std::memcpy(result.digits + 1, text + 2, 15);
  result.exponent10 = std::atoi(text + 18) + 1;
  return result;
}

}  // namespace textio
