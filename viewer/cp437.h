// Text the user gives us, such as the board name, turned into code page 437 so
// that it goes on screen like the file's own characters. (The other way,
// cp437 to UTF-8, is platform::cp437Glyph.)
#pragma once

#include <string>
#include <string_view>

namespace viewer {

// A character without a cp437 glyph, a control character or a byte that is
// not UTF-8 becomes "?".
std::string cp437FromUtf8(std::string_view utf8);

}  // namespace viewer
