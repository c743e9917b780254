// Code page 437, the character set of the files and of the PC screen: each
// code's glyph as UTF-8, and the way back for text that a user types.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The UTF-8 form of a code page 437 character as the PC screen shows it.
std::string_view cp437Glyph(std::uint8_t code);

// The UTF-8 form of code page 437 text as the PC screen shows it.
std::string utf8FromCp437(std::string_view cp437);

// Characters 0, 32 and 255 all show as a blank, in whatever foreground colour.
bool showsBlank(std::uint8_t code);

// Text such as a board name, turned into code page 437 so that it goes on
// screen like a file's own characters. A character without a cp437 glyph, a
// control character or a byte that is not UTF-8 becomes "?".
std::string cp437FromUtf8(std::string_view utf8);

}  // namespace platform
