// The step labels of tallyclear: the number that the fatal error report gives
// as the line of the failing step. They are numbered apart from logtally's:
// 1100 and 1110 mean other steps there. The values are the DOS program's;
// the manual page lists them too.
#pragma once

namespace tallyclear {

// Program start: nothing there fails.
inline constexpr int kProgramStartStep = 1000;
// Reading the configuration file.
inline constexpr int kConfigStep = 1010;
// Taking the board lock, with its wait for another run, before the write.
inline constexpr int kBoardLockStep = 1100;
// Opening the statistics file and writing its lines.
inline constexpr int kWriteStep = 1100;
// Moving on to the next slot: nothing there fails.
inline constexpr int kNextSlotStep = 1110;
// Closing the statistics file and ending.
inline constexpr int kCloseStep = 1120;
// Clearing the screen and writing the banner.
inline constexpr int kBannerStep = 5100;

}  // namespace tallyclear
