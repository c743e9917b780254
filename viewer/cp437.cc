#include "viewer/cp437.h"

#include <cstdint>

#include "platform/terminal.h"

namespace viewer {
namespace {

// The length of the well-formed UTF-8 sequence at text[at], or 0.
std::size_t sequenceLength(std::string_view text, std::size_t at) {
  auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) >> 6) != 0x2) return 0;
  }
  return length;
}

}  // namespace

std::string cp437FromUtf8(std::string_view utf8) {
  std::string codes;
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t length = sequenceLength(utf8, at);
    std::string_view character = utf8.substr(at, length == 0 ? 1 : length);
    at += character.size();
    char code = '?';
    // Codes below 32 are glyphs on screen but act as controls in a display
    // file, so a name never turns into one.
    for (int candidate = 32; length > 0 && candidate < 256; ++candidate) {
      if (platform::cp437Glyph(static_cast<std::uint8_t>(candidate)) == character) {
        code = static_cast<char>(candidate);
        break;
      }
    }
    codes += code;
  }
  return codes;
}

}  // namespace viewer
