// The local text console: 80 columns, 25 rows, 16 PC text colours, code page
// 437 glyphs. Every write puts its characters at the cursor in the current
// colours and then ends the line (the cursor goes to column 1 of the next
// row). Writing to the console never fails a run.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

// Indices of the PC text palette: bit 0 blue, bit 1 green, bit 2 red, bit 3 bright.
enum PcColor : std::uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGray = 7,
  kDarkGray = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

// What a written line is to someone reading a plain log of the run: the
// banner and the status texts are messages; frames, bars and rules are drawing.
enum class LineKind : std::uint8_t { Drawing, Message };

class Console {
 public:
  virtual ~Console() = default;
  // Clears the screen; the cursor goes to row 1, column 1.
  virtual void clearScreen() = 0;
  virtual void setColors(std::uint8_t foreground, std::uint8_t background) = 0;
  // Rows and columns count from 1.
  virtual void placeCursor(int row, int column) = 0;
  // cp437 text at the cursor, then a line end.
  virtual void writeLine(std::string_view cp437, LineKind kind = LineKind::Drawing) = 0;
  // Bytes for the standard output at the cursor, as the fatal error report
  // writes them: the console is brought up to date first.
  virtual void writeReport(std::string_view bytes) = 0;
  // Brings the visible console up to date with every write so far.
  virtual void flush() = 0;
};

}  // namespace platform
