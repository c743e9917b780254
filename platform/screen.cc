#include "platform/screen.h"

#include <algorithm>

namespace platform {

ScreenModel::ScreenModel() { clearScreen(); }

void ScreenModel::clearScreen() {
  for (auto& line : cells_) line.fill(Cell{' ', foreground_, background_});
  row_ = 1;
  column_ = 1;
  ++version_;
}

void ScreenModel::setColors(std::uint8_t foreground, std::uint8_t background) {
  foreground_ = foreground & 15;
  background_ = background & 15;
}

void ScreenModel::placeCursor(int row, int column) {
  row_ = std::clamp(row, 1, kScreenRows);
  column_ = std::clamp(column, 1, kScreenColumns);
}

void ScreenModel::newLine() {
  column_ = 1;
  if (row_ < kScreenRows) {
    ++row_;
    return;
  }
  std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
  cells_.back().fill(Cell{' ', foreground_, background_});
  ++version_;
}

// The cursor wraps only when a character is written past the last column, so
// a full 80-column line followed by its line end leaves no empty row.
void ScreenModel::put(std::uint8_t glyph) {
  if (column_ > kScreenColumns) newLine();
  Cell& target = cells_[row_ - 1][column_ - 1];
  Cell written{glyph, foreground_, background_};
  if (!(target == written)) {
    target = written;
    ++version_;
  }
  ++column_;
}

// The progress bar is rewritten after every log line, so a line is written
// row piece by row piece, without the wrap test for every character.
void ScreenModel::writeLine(std::string_view cp437, LineKind) {
  while (!cp437.empty()) {
    if (column_ > kScreenColumns) newLine();
    auto& line = cells_[row_ - 1];
    std::size_t run = std::min<std::size_t>(cp437.size(), kScreenColumns - column_ + 1);
    bool changed = false;
    for (std::size_t i = 0; i < run; ++i) {
      Cell written{static_cast<std::uint8_t>(cp437[i]), foreground_, background_};
      Cell& target = line[column_ - 1 + i];
      changed |= !(target == written);
      target = written;
    }
    if (changed) ++version_;
    column_ += static_cast<int>(run);
    cp437.remove_prefix(run);
  }
  newLine();
}

void ScreenModel::writeReport(std::string_view bytes) {
  report_.append(bytes);
  for (char c : bytes) {
    if (c == '\r') {
      column_ = 1;
    } else if (c == '\n') {
      int column = column_ > kScreenColumns ? 1 : column_;
      newLine();
      column_ = column;
    } else {
      put(static_cast<std::uint8_t>(c));
    }
  }
}

std::string ScreenModel::rowText(int row) const {
  std::string text;
  for (const Cell& c : cells_[row - 1]) text += static_cast<char>(c.glyph);
  return text;
}

}  // namespace platform
