// The number text form of any 32-bit float and 16-bit integer. The text must
// have the form the rules give it (sign place, at most seven significant
// digits without trailing zeros, the plain form exactly where it fits, one
// trailing blank), lie within half a unit of its seventh digit of the value,
// and be stable: read back by the number-reading rule, rounded to a 32-bit
// float and written again, it gives the same text (or, for the few powers of
// ten that number_form_check explains, settles on the second rewrite).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/reference_number_rule.h"
#include "textio/extended.h"
#include "textio/number_reading.h"
#include "textio/number_text.h"

namespace {

using textio::Extended;

std::string describe(float value, const std::string& text) {
  char shown[64];
  std::snprintf(shown, sizeof shown, "%.9g", static_cast<double>(value));
  return std::string(shown) + " -> \"" + text + "\"";
}

// Checks the shape of the text and returns the digits and exponent it shows.
void checkForm(float value, const std::string& text) {
  auto fail = [&](const char* why) {
    fuzzing::mismatch(std::string(why) + ": " + describe(value, text));
  };
  if (text.size() < 3 || text.back() != ' ') fail("no trailing blank");
  if (text[0] != (value < 0 ? '-' : ' ')) fail("wrong sign place");
  if (value == 0) {
    if (text != " 0 ") fail("zero is not \" 0 \"");
    return;
  }
  std::string body = text.substr(1, text.size() - 2);
  std::size_t e = body.find('E');
  std::string mantissa = body.substr(0, e);
  std::string digits;
  int pointAt = -1;
  for (char c : mantissa) {
    if (c == '.') {
      if (pointAt >= 0) fail("two points");
      pointAt = static_cast<int>(digits.size());
    } else if (c >= '0' && c <= '9') {
      digits += c;
    } else {
      fail("stray character");
    }
  }
  int exponentShown = 0;
  if (e != std::string::npos) {
    std::string exponent = body.substr(e + 1);
    if (exponent.size() < 3 || (exponent[0] != '+' && exponent[0] != '-')) fail("bad exponent");
    exponentShown = std::atoi(exponent.c_str());
    if (digits.empty() || digits[0] == '0' || (pointAt >= 0 && pointAt != 1))
      fail("exponent form mantissa");
  }
  // Significant digits: without the zeros before the first nonzero digit.
  std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) fail("no nonzero digit");
  if (e == std::string::npos && digits[0] == '0' && pointAt != 0) fail("zero before the digits");
  std::string significant = digits.substr(first);
  if (significant.size() > 7) fail("more than seven significant digits");
  bool plain = e == std::string::npos;
  // D x 10^k: the significant digits with trailing zeros taken off.
  std::size_t k = significant.find_last_not_of('0') + 1;
  int decimalPoint = pointAt < 0 ? static_cast<int>(digits.size()) : pointAt;
  if (pointAt >= 0 && digits.back() == '0') fail("trailing zero after the point");
  if (pointAt >= 0 && pointAt == static_cast<int>(digits.size())) fail("point at the end");
  // magnitude = 0.digits x 10^decimalPoint (plain) or d.ddd x 10^exponentShown.
  int exponent10 = plain ? decimalPoint - static_cast<int>(first) : exponentShown + 1;
  int e10 = exponent10 - static_cast<int>(k);  // the e of the rules: D x 10^e
  bool fitsPlain = e10 >= -7 && e10 <= 7 && static_cast<int>(k) + e10 <= 7;
  if (plain != fitsPlain)
    fail(plain ? "plain form where the exponent form is due"
               : "exponent form where the plain form fits");
  if (plain && pointAt < 0 && e10 >= 0 && digits.size() != k + static_cast<std::size_t>(e10))
    fail("plain whole number");
  // Within half a unit of the seventh significant digit (with room for the
  // 16-digit expansion the rounding starts from).
  Extended shown = std::strtold(body.c_str(), nullptr);
  Extended magnitude = std::fabs(static_cast<Extended>(value));
  Extended unit = std::pow(Extended(10), static_cast<Extended>(exponent10 - 7));
  if (std::fabs(shown - magnitude) > unit * Extended(0.5000001L))
    fail("text is not the value to seven digits");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::ByteCursor input(data, size);
  float value = input.value<float>();
  std::int16_t whole = input.value<std::int16_t>();

  std::string wholeText = textio::numberText(whole);
  if (wholeText != (whole < 0 ? "" : " ") + std::to_string(whole) + " ") {
    fuzzing::mismatch("16-bit " + std::to_string(whole) + " -> \"" + wholeText + "\"");
  }
  if (!std::isfinite(value)) return 0;

  std::string text = textio::numberText(value);
  checkForm(value, text);
  textio::NumberReading reading = textio::readNumberRule(text);
  fuzzing::ReferenceNumber reference = fuzzing::referenceNumberRule(text);
  if (reading.error || reference.error || reading.value != reference.value) {
    fuzzing::mismatch("reading back " + describe(value, text));
  }
  float back = static_cast<float>(reading.value);
  std::string again = textio::numberText(back);
  if (again == text) return 0;
  // A power of ten whose nearest float lies below it by more than the
  // seven-digit step there ("1E+28", "1E-38") becomes "9.999999E+27", which
  // then stays: a property of the seven-digit form (see number_form_check).
  bool powerOfTen = text.size() == 7 && text.compare(1, 2, "1E") == 0;
  textio::NumberReading second = textio::readNumberRule(again);
  if (!powerOfTen || second.error ||
      textio::numberText(static_cast<float>(second.value)) != again) {
    fuzzing::mismatch("unstable: " + describe(value, text) + " then \"" + again + "\"");
  }
  return 0;
}
