// An in-memory 80 x 25 text screen of cp437 characters and PC colours: the
// model every console write goes into. Tests read it cell by cell; the
// terminal renderer draws its changes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace platform {

struct Cell {
  std::uint8_t glyph = ' ';
  std::uint8_t foreground = kLightGray;
  std::uint8_t background = kBlack;
  bool operator==(const Cell&) const = default;
};

class ScreenModel : public Console {
 public:
  ScreenModel();

  void clearScreen() override;
  void setColors(std::uint8_t foreground, std::uint8_t background) override;
  void placeCursor(int row, int column) override;
  void writeLine(std::string_view cp437, LineKind kind = LineKind::Drawing) override;
  // Interprets CR and LF as the console does and keeps a copy of the bytes.
  void writeReport(std::string_view bytes) override;
  void flush() override {}

  // Rows and columns count from 1.
  const Cell& cell(int row, int column) const { return cells_[row - 1][column - 1]; }
  // The row's 80 characters.
  std::string rowText(int row) const;
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_ > kScreenColumns ? kScreenColumns : column_; }
  // True after a character went into the last column: the next one wraps.
  bool wrapPending() const { return column_ > kScreenColumns; }
  std::uint8_t foreground() const { return foreground_; }
  std::uint8_t background() const { return background_; }
  // Every byte given to writeReport, in order: what the standard output got.
  const std::string& reportBytes() const { return report_; }
  // Bumped on every change to a cell, so a renderer can skip idle frames.
  std::uint64_t version() const { return version_; }

 private:
  void put(std::uint8_t glyph);
  void newLine();

  std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells_;
  int row_ = 1;
  int column_ = 1;  // kScreenColumns + 1 after a write into the last column
  std::uint8_t foreground_ = kLightGray;
  std::uint8_t background_ = kBlack;
  std::string report_;
  std::uint64_t version_ = 0;
};

}  // namespace platform
