// Implementation details: a bulletin is a display file of the BBS host, code
// page 437 bytes in lines ended by CR LF, with the host's display codes written
// in among the text. A code is "@", a name or two hexadecimal digits, and "@":
// "@CLS@" clears the screen, "@PAUSE@" waits for a key, "@DATE@" and "@BBS@"
// stand for today's date and the board's name, and "@XY@" sets background X
// and foreground Y from the 16 PC colours ("@0B@" is light cyan on black). The
// names are upper case; the digits may be either case. An "@" that does not
// begin a whole code is an ordinary character, and reading goes on with the
// character after it, so "@0@0B@" is the text "@0" and then the code "@0B@".
// Character 26 ends the readable content, as in every DOS text file.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace bulletinview {

enum class DisplayCode : std::uint8_t { Text, Colors, ClearScreen, Pause, Date, BoardName };

struct DisplayItem {
  DisplayCode code = DisplayCode::Text;
  // Text: the bytes as they stand, line ends and stray "@" included. A code:
  // the code as written.
  std::string_view text;
  // Colors only.
  std::uint8_t background = 0;
  std::uint8_t foreground = 0;
  bool operator==(const DisplayItem&) const = default;
};

// What of a file can be read: everything before its first character 26.
std::string_view readableContent(std::string_view cp437);

// The item at the start of rest, a non-empty readable content, which then
// begins after it: a code, or the text up to the next code or the end. One
// item at a time, so that a long file needs no list of them.
DisplayItem takeDisplayItem(std::string_view& rest);

// The file's content as text runs and codes, in order; adjacent text forms one
// item. The items' texts point into cp437.
std::vector<DisplayItem> parseDisplayCodes(std::string_view cp437);

// Whether any item is a code: a file without any is probably not a bulletin.
bool holdsDisplayCodes(const std::vector<DisplayItem>& items);
bool holdsDisplayCodes(std::string_view cp437);

}  // namespace bulletinview
