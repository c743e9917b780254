#include "logtally/progress_display.h"

#include <string>

#include "board/banner.h"
#include "logtally/step_labels.h"
#include "platform/board_lock.h"
#include "platform/failure.h"
#include "textio/extended.h"
#include "textio/template.h"
#include "textio/text_ops.h"

namespace logtally {

namespace {

using platform::kBlack;
using platform::LineKind;

// Code page 437 glyphs of the frames and the bar.
constexpr char kHorizontal = '\xC4';   // ─
constexpr char kTopLeft = '\xDA';      // ┌
constexpr char kTopRight = '\xBF';     // ┐
constexpr char kBottomLeft = '\xC0';   // └
constexpr char kBottomRight = '\xD9';  // ┘
constexpr char kVertical = '\xB3';     // │
constexpr char kEmptyCell = '\xB0';    // ░
constexpr char kFullCell = '\xB2';     // ▓

constexpr int kBarCells = 60;
constexpr int kBarRow = 5;
constexpr int kPercentColumn = 68;
constexpr int kStatusRow = 9;

void writeAt(platform::Console& console, int row, int column, std::uint8_t foreground,
             const std::string& text, LineKind kind = LineKind::Drawing) {
  console.placeCursor(row, column);
  console.setColors(foreground, kBlack);
  console.writeLine(text, kind);
}

// A frame of 62 columns from column 4: top on topRow, the sides on the next
// row, the bottom on the row after.
void drawFrame(platform::Console& console, int topRow) {
  const std::string rule(kBarCells, kHorizontal);
  writeAt(console, topRow, 4, platform::kLightCyan, kTopLeft + rule + kTopRight);
  writeAt(console, topRow + 1, 4, platform::kLightCyan,
          kVertical + std::string(kBarCells, ' ') + kVertical);
  writeAt(console, topRow + 2, 4, platform::kLightCyan, kBottomLeft + rule + kBottomRight);
}

// The percentage is exactly what the bulletin's template "###\\" gives for
// the items percent and "%": right-aligned in three columns, "%", a blank.
std::string percentText(int percent) {
  const textio::TemplateItem items[] = {static_cast<float>(percent), std::string_view("%")};
  return textio::formatTemplate("###\\\\", items).text;
}

}  // namespace

void showStartScreen(ProgressDisplay& display) {
  platform::Console& console = display.console;
  board::showBanner(console);
  writeAt(console, 3, 5, platform::kYellow, " % of Completion");
  drawFrame(console, 4);
  writeAt(console, kBarRow, 5, platform::kLightMagenta, std::string(kBarCells, kEmptyCell));
  writeAt(console, 7, 5, platform::kYellow, " Program Status:");
  drawFrame(console, 8);
  writeAt(console, kStatusRow, 5, platform::kYellow, std::string(kScanningStatus),
          LineKind::Message);
  // The bar has just been emptied: the next update must draw.
  display.shownCells = -1;
  display.shownPercent = -1;
  display.progress.unchangedBelow = 0;
}

int progressFraction(std::uint64_t bytesRead, std::uint64_t totalLength, int scale) {
  // An empty log has nothing left to read: it is complete.
  if (totalLength == 0) return scale;
  // Both counts widen exactly into the 64-bit significand; the quotient and
  // the product round to extended before the floor, so 53 of 100 gives 52.
  textio::Extended quotient =
      static_cast<textio::Extended>(bytesRead) / static_cast<textio::Extended>(totalLength);
  textio::Extended product = quotient * static_cast<textio::Extended>(scale);
  return static_cast<int>(textio::floorValue(product));
}

void updateProgress(ProgressDisplay& display, std::uint64_t bytesRead, std::uint64_t totalLength) {
  if (scan::progressUnchanged(display.progress, bytesRead, totalLength)) return;
  int cells = progressFraction(bytesRead, totalLength, kBarCells);
  int percent = progressFraction(bytesRead, totalLength, 100);
  // Both figures only grow with the byte count, so they stay as they are up
  // to the first count that changes one of them, found once by halving.
  auto unchanged = [&](std::uint64_t count) {
    return progressFraction(count, totalLength, kBarCells) == cells &&
           progressFraction(count, totalLength, 100) == percent;
  };
  std::uint64_t same = bytesRead;
  std::uint64_t changed = bytesRead + 1;
  if (bytesRead < totalLength) {
    changed = totalLength;  // the full bar and 100 differ from anything short of them
    while (changed - same > 1) {
      std::uint64_t middle = same + (changed - same) / 2;
      (unchanged(middle) ? same : changed) = middle;
    }
  }
  display.progress.unchangedFrom = bytesRead;
  display.progress.unchangedBelow = changed;
  display.progress.unchangedTotal = totalLength;
  // Redrawing an unchanged bar and percentage would write the same cells
  // again; skipping it keeps a long log's scan from costing a console write
  // per line.
  if (cells == display.shownCells && percent == display.shownPercent) return;
  writeAt(display.console, kBarRow, 5, platform::kLightGreen, std::string(cells, kFullCell));
  writeAt(display.console, kBarRow, kPercentColumn, platform::kYellow, percentText(percent));
  display.shownCells = cells;
  display.shownPercent = percent;
}

scan::ScanProgress& scanProgressOf(ProgressDisplay& display) {
  display.progress.report = [&display](std::uint64_t bytesRead, std::uint64_t totalLength) {
    platform::atStep(kProgressStep, [&] { updateProgress(display, bytesRead, totalLength); });
  };
  return display.progress;
}

void showStatus(ProgressDisplay& display, std::string_view text) {
  display.console.placeCursor(kStatusRow, 5);
  display.console.setColors(platform::kYellow, kBlack);
  display.console.writeLine(text, LineKind::Message);
}

void showBoardWait(ProgressDisplay& display, bool waiting) {
  if (waiting) {
    showStatus(display, platform::kBoardWaitText);
  } else {
    writeAt(display.console, kStatusRow, 5, platform::kYellow, std::string(kBarCells, ' '));
  }
}

}  // namespace logtally
