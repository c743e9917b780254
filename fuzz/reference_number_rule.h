// A second, deliberately plain reading of the DOS number-reading rule, for
// the fuzz targets to hold the real one against: the whole text is first
// cleaned of the characters the rule ignores and folded to upper case, then
// parsed in one pass, and the digits are handed whole to strtod (decimal, or
// hexadecimal for "&H" and "&O" numbers), which rounds correctly however
// many digits there are. No streaming, no digit limit, no saturation.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/failure.h"

namespace fuzzing {

struct ReferenceNumber {
  double value = 0;  // meaningful without an error
  std::optional<platform::ErrorMessage> error;
};

inline bool referenceIsDigit(char c) { return c >= '0' && c <= '9'; }

inline std::string referenceHexOfOctal(std::string_view octal) {
  // Three bits per octal digit, regrouped from the right into four.
  std::string bits;
  for (char c : octal) {
    int d = c - '0';
    bits += (d & 4) ? '1' : '0';
    bits += (d & 2) ? '1' : '0';
    bits += (d & 1) ? '1' : '0';
  }
  while (bits.size() % 4 != 0) bits.insert(bits.begin(), '0');
  std::string hex;
  for (std::size_t i = 0; i < bits.size(); i += 4) {
    int v = (bits[i] - '0') * 8 + (bits[i + 1] - '0') * 4 + (bits[i + 2] - '0') * 2 +
            (bits[i + 3] - '0');
    hex += "0123456789ABCDEF"[v];
  }
  return hex;
}

inline ReferenceNumber referenceNumberRule(std::string_view raw) {
  std::string text;
  for (char c : raw) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    text += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return k < text.size() ? text[k] : '\0'; };

  double magnitude = 0;
  bool negative = false;
  if (at(0) == '&') {
    bool hex = at(1) == 'H';
    i = (hex || at(1) == 'O') ? 2 : 1;
    std::string digits;
    while (i < text.size() &&
           (hex ? (referenceIsDigit(text[i]) || (text[i] >= 'A' && text[i] <= 'F'))
                : (text[i] >= '0' && text[i] <= '7'))) {
      digits += text[i++];
    }
    if (!digits.empty()) {
      std::string literal = "0x" + (hex ? digits : referenceHexOfOctal(digits)) + "p0";
      magnitude = std::strtod(literal.c_str(), nullptr);
    }
  } else {
    if (at(i) == '+' || at(i) == '-') negative = at(i++) == '-';
    std::string mantissa;
    bool anyDigit = false;
    while (referenceIsDigit(at(i))) {
      mantissa += text[i++];
      anyDigit = true;
    }
    if (at(i) == '.') {
      mantissa += text[i++];
      while (referenceIsDigit(at(i))) {
        mantissa += text[i++];
        anyDigit = true;
      }
    }
    // "E" or "D" belongs to the number even when no digit follows it: it can
    // still continue the number, so reading has not stopped there.
    std::string exponent;
    if (at(i) == 'E' || at(i) == 'D') {
      ++i;
      if (at(i) == '+' || at(i) == '-') exponent += text[i++];
      while (referenceIsDigit(at(i))) exponent += text[i++];
    }
    if (anyDigit) {
      std::string literal =
          "0" + mantissa + "e" +
          (exponent.empty() || exponent == "+" || exponent == "-" ? exponent + "0" : exponent);
      errno = 0;
      magnitude = std::strtod(literal.c_str(), nullptr);
    }
  }
  ReferenceNumber result;
  if (std::isinf(magnitude)) {
    result.error = platform::ErrorMessage::Overflow;
    return result;
  }
  result.value = magnitude == 0 ? 0.0 : negative ? -magnitude : magnitude;
  char suffix = at(i);
  bool whole = std::floor(result.value) == result.value;
  if (suffix == '%' && !(whole && result.value >= -32768 && result.value <= 32767))
    result.error = platform::ErrorMessage::TypeMismatch;
  if (suffix == '&' && !whole) result.error = platform::ErrorMessage::TypeMismatch;
  return result;
}

}  // namespace fuzzing
