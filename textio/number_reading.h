// The DOS number-reading rule: blanks, tabs, CRs and LFs are ignored wherever
// they stand; letters count in upper case; an optional sign, digits with at
// most one point, an optional "E" or "D" exponent; "&H" hexadecimal, "&O" or
// "&" octal whole numbers; reading stops at the first character that cannot
// continue the number. One "%", "&", "!" or "#" directly after the number
// belongs to it ("%" demands a whole number from -32768 to 32767, "&" a whole
// number, else "Type mismatch"). A text without digits reads as 0.
#pragma once

#include <optional>
#include <string_view>

#include "platform/failure.h"

namespace textio {

struct NumberReading {
  double value;                                // meaningful when !error
  std::optional<platform::ErrorMessage> error;  // TypeMismatch or Overflow
};

// The rule applied to a whole text, as a 64-bit float. Overflow means beyond
// the 64-bit range.
NumberReading readNumberRule(std::string_view text);

// The same, raising the rule's error.
double readNumberText(std::string_view text);

}  // namespace textio
