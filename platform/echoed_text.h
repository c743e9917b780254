// What the programs echo of a name or an argument on the standard error,
// made harmless to the terminal that shows it: a caller picks the names the
// log records, a local user the names of files, and an escape sequence among
// them could retitle the window, set the clipboard or type into the shell.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// text with every control character written as "?": bytes 0 to 31 and 127,
// the C1 bytes 128 to 159 (the Linux console and 8-bit terminals take 0x9B
// as CSI) and, where the text is UTF-8, the C1 characters U+0080 to U+009F,
// each one "?". Every other well-formed UTF-8 character stays whole, its
// continuation bytes included, as the terminal that shows the programs'
// UTF-8 output reads them; every other byte stays as it is.
std::string maskControls(std::string_view text);

}  // namespace platform
