// The step labels of logtally: the number that the fatal error report gives
// as the line of the failing step. Several steps share a label; a failure
// inside a routine with a label of its own (the bars, the progress display)
// carries the routine's label, not that of the step that called it. The
// values are the DOS program's; the manual page lists them too.
#pragma once

namespace logtally {

// Program start, up to the start screen: nothing there fails.
inline constexpr int kProgramStartStep = 1000;
// Reading the configuration file.
inline constexpr int kConfigStep = 1010;
// Taking the board lock, with its wait for another run, before the load.
inline constexpr int kBoardLockStep = 1100;
// Loading the statistics file.
inline constexpr int kLoadStep = 1100;
// Closing the statistics file after loading.
inline constexpr int kLoadCloseStep = 1110;
// Opening, reading and closing the activity log carry the scan's labels
// (scan/scanner.h): 1200, 1201 and 1890.
// Everything from the end of the scan to the end of the run, outside the
// save: closing the log, the call total, the bulletin copy and both bulletin
// pages, the closing message.
inline constexpr int kCallTotalStep = 1890;
inline constexpr int kBulletinStep = 1890;
inline constexpr int kClosingMessageStep = 1890;
// The save step up to its choice of case, on the first day of a month, on
// another day.
inline constexpr int kSaveStep = 4100;
inline constexpr int kMonthStartSaveStep = 4190;
inline constexpr int kOtherDaySaveStep = 4191;
// Drawing the bars carries the bars' own labels (bulletin/share_bars.h):
// 4200 to 4240 for a share bar, 4400 to 4440 for an hour bar.
// updateProgress.
inline constexpr int kProgressStep = 5000;
// showStartScreen.
inline constexpr int kStartScreenStep = 5100;

}  // namespace logtally
