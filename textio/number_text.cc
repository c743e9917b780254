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

// Seven significant digits, then the plain form where it fits in seven digit
// places without more than seven zeros before them, the exponent form
// otherwise. The values are never written with more digits than they are
// shown with, so a 32-bit value read back loses what lay beyond seven digits.
std::string numberText(float value) {
  if (std::isnan(value)) return " NAN ";
  if (std::isinf(value)) return value < 0 ? "-INF " : " INF ";
  if (value == 0) return " 0 ";
  std::string text(1, value < 0 ? '-' : ' ');
  DecimalExpansion expansion = decimalExpansion(value);
  char digits[7];
  std::memcpy(digits, expansion.digits, 7);
  int exponent10 = expansion.exponent10;
  if (expansion.digits[7] >= '5') {
    int i = 6;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits[0] = '1';  // 9999999.5 and up become 1 followed by zeros
      ++exponent10;
    }
  }
  int k = 7;
  while (k > 1 && digits[k - 1] == '0') --k;
  int e = exponent10 - k;  // magnitude = digits[0..k) x 10^e
  if (e >= -7 && e <= 7 && k + e <= 7) {
    if (e >= 0) {
      text.append(digits, k);
      text.append(e, '0');
    } else if (k + e >= 1) {
      text.append(digits, k + e);
      text += '.';
      text.append(digits + k + e, -e);
    } else {
      text += '.';
      text.append(-(k + e), '0');
      text.append(digits, k);
    }
  } else {
    text += digits[0];
    if (k > 1) {
      text += '.';
      text.append(digits + 1, k - 1);
    }
    int shown = e + k - 1;
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "E%c%02d", shown < 0 ? '-' : '+', std::abs(shown));
    text += exponent;
  }
  text += ' ';
  return text;
}

std::string numberText(std::int16_t value) {
  std::string text(1, value < 0 ? '-' : ' ');
  text += std::to_string(std::abs(static_cast<int>(value)));
  text += ' ';
  return text;
}

}  // namespace textio
