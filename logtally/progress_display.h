// The local console of a logtally run: banner, completion bar with its
// percentage, and the program status line.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/console.h"
#include "scan/scan_progress.h"

namespace logtally {

struct ProgressDisplay {
  platform::Console& console;
  // What the bar and the percentage show now, so that a line that changes
  // neither costs no console write; -1 before the first update.
  int shownCells = -1;
  int shownPercent = -1;
  // The scan's reports, whose unchanged stretch updateProgress keeps.
  scan::ScanProgress progress{};
};

void showStartScreen(ProgressDisplay& display);
// Redraws the bar and percentage for bytesRead of totalLength.
void updateProgress(ProgressDisplay& display, std::uint64_t bytesRead, std::uint64_t totalLength);
// The scan's progress drawn on display, at the progress step.
scan::ScanProgress& scanProgressOf(ProgressDisplay& display);
void showStatus(ProgressDisplay& display, std::string_view text);
// While another run holds the board, the status line says so; when the wait
// ends the status box is blanked, so that no remnant shows beside what the
// line says next.
void showBoardWait(ProgressDisplay& display, bool waiting);

// The status text of the scan, whatever log the configuration names.
inline constexpr std::string_view kScanningStatus = "Scanning: ACTIVITY.001";

// floor(bytesRead / totalLength * scale) in extended precision; a total of 0
// counts as complete.
int progressFraction(std::uint64_t bytesRead, std::uint64_t totalLength, int scale);

}  // namespace logtally
