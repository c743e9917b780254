// Whether a text that the programs echoed could still act on a terminal.
#pragma once

#include <cstddef>
#include <string_view>

namespace testing_support {

// A byte from 0 to 31 (LF aside, which ends the message's line) or 127, a
// C1 character in UTF-8 (U+0080 to U+009F), or a byte from 128 to 159 that
// no well-formed UTF-8 character holds.
inline bool holdsRawControl(std::string_view text) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char byte = at(i);
    if ((byte < 32 && byte != '\n') || byte == 127) return true;
    if (byte == 0xC2 && i + 1 < text.size() && at(i + 1) >= 0x80 && at(i + 1) < 0xA0) return true;
    if (byte >= 0x80 && byte < 0xA0) {
      // A continuation byte belongs to a character only after its lead.
      std::size_t lead = i;
      while (lead > 0 && i - lead < 3 && (at(lead) & 0xC0) == 0x80) --lead;
      std::size_t length = at(lead) >= 0xF0 ? 4 : at(lead) >= 0xE0 ? 3 : at(lead) >= 0xC2 ? 2 : 0;
      if (length == 0 || i - lead >= length) return true;
    }
  }
  return false;
}

}  // namespace testing_support
