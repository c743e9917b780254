// The DOS number-reading rule: blanks, tabs, CRs and LFs are ignored wherever
// they stand; letters count in upper case; an optional sign, digits with at
// most one point, an optional "E" or "D" exponent; "&H" hexadecimal, "&O" or
// "&" octal whole numbers; reading stops at the first character that cannot
// continue the number. One "%", "&", "!" or "#" directly after the number
// belongs to it ("%" demands a whole number from -32768 to 32767, "&" a whole
// number, else "Type mismatch"). A text without digits reads as 0.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/failure.h"

namespace textio {

struct NumberReading {
  double value;                                 // meaningful when !error
  std::optional<platform::ErrorMessage> error;  // TypeMismatch or Overflow
};

// The rule applied to a whole text, as a 64-bit float. Overflow means beyond
// the 64-bit range.
NumberReading readNumberRule(std::string_view text);

// The same, raising the rule's error.
double readNumberText(std::string_view text);

// The rule fed one character at a time, so that a reader can turn a field of
// any length into a number without collecting it. Memory stays bounded: only
// the first kKeptDigits significant decimal digits are kept, the rest count as
// a nonzero remainder and in the exponent, which is enough to round correctly.
struct NumberScan {
  static constexpr std::size_t kKeptDigits = 800;

  enum class Stage : std::uint8_t {
    start,          // nothing but ignored characters yet
    afterSign,      // "+" or "-"
    wholeDigits,    // digits before any point
    fraction,       // after the point
    exponentStart,  // after "E" or "D"
    exponentSign,   // after the exponent's sign
    exponentDigits,
    ampersand,    // "&" alone so far
    hexDigits,    // after "&H"
    octalDigits,  // after "&O", or "&" and a digit
    done,         // stopped; every further character is ignored
  };
  Stage stage = Stage::start;
  bool negative = false;
  bool radixForm = false;  // began with "&": hexadecimal or octal
  bool exponentNegative = false;
  char suffix = 0;  // the "%", "&", "!" or "#" that ended the number, if any

  // Decimal: value = 0.digits x 10^(pointExponent + exponent).
  std::array<char, kKeptDigits> digits;
  std::size_t digitCount = 0;
  bool droppedNonzero = false;     // a nonzero digit beyond the kept ones
  std::int64_t pointExponent = 0;  // saturated far beyond the float range
  std::int64_t exponent = 0;       // the written exponent, saturated

  // Hexadecimal and octal: value = bits x 2^bitShift (+ a sticky remainder).
  std::uint64_t bits = 0;
  std::int64_t bitShift = 0;
  bool droppedBits = false;
};

// Feeds one character; false once the number has stopped, after which the
// characters that follow no longer matter.
bool scanNumberChar(NumberScan& scan, char c);

// The value of what was fed, with the suffix checks and the 64-bit range.
NumberReading numberScanResult(const NumberScan& scan);

}  // namespace textio
