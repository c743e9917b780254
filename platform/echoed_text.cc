#include "platform/echoed_text.h"

namespace platform {
namespace {

bool isControlByte(unsigned char byte) { return byte < 32 || (byte >= 127 && byte < 160); }

// The length of the well-formed UTF-8 character at the start of text (no
// overlong form, no surrogate, nothing past U+10FFFF), or 0.
std::size_t utf8Length(std::string_view text) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
  if (length == 0 || text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  unsigned char second = byte(1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90)) {
    return 0;
  }
  return length;
}

}  // namespace

std::string maskControls(std::string_view text) {
  std::string masked;
  masked.reserve(text.size());
  while (!text.empty()) {
    std::size_t length = utf8Length(text);
    if (length == 0) {
      unsigned char byte = static_cast<unsigned char>(text[0]);
      masked += isControlByte(byte) ? '?' : static_cast<char>(byte);
      text.remove_prefix(1);
      continue;
    }
    // U+0080 to U+009F: the lead 0xC2 and a second byte below 0xA0.
    if (length == 2 && text[0] == '\xc2' && static_cast<unsigned char>(text[1]) < 0xA0) {
      masked += '?';
    } else {
      masked += text.substr(0, length);
    }
    text.remove_prefix(length);
  }
  return masked;
}

}  // namespace platform
