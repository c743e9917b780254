// Which figures tallystats gives for a board. The statistics file holds the
// stored counts; what callers saw is the bulletin copy of the last complete
// run, which the file alone does not always hold:
// - save mode "D": the run saved what it counted, so the copy follows from
//   the file (month, and year to date plus month);
// - any other mode: the file is written only by the roll-over, so the log is
//   scanned as a run scans it, and nothing is written;
// - on the 1st, once the day's run has saved (the file's modification time
//   falls on today), the roll-over has moved the month into the year: the
//   shown year to date is the stored one, and the month follows only from
//   the log (not with "D"); on 1 January the year to date shown is gone too.
// With the statistics file alone, the copy follows only where a "D" save
// wrote month counts (any of them not 0), since no other save writes them.
// Where the board keeps a history (board/history.h), none of that is
// guessed: the shown figures are its last committed "run" row's, on any day.
//
// The files are read under the board lock where a run could be waited for:
// only when the lock file is there and opens for writing, never making it
// and never removing what a killed run left. Anyone else reads without it,
// which is safe because every save replaces its file by a rename.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/history.h"
#include "board/stat_table.h"
#include "platform/board_lock.h"
#include "platform/system_calls.h"
#include "platform/system_date.h"

namespace tallystats {

struct BoardFigures {
  board::StatTable stored;
  board::StatTable shown;  // where monthShown and yearToDateShown say
  bool monthShown = false;
  bool yearToDateShown = false;
  std::string note;                     // why a shown figure is absent; empty if none is
  std::optional<std::string> title;     // configuration field 1, code page 437
  std::optional<std::string> saveMode;  // configuration field 6
  std::optional<std::int64_t> updated;  // the statistics file's modification time
  // From the history, where the board keeps one: its last committed rows of
  // each event.
  bool historyKept = false;
  std::optional<board::HistoryRow> lastRun;
  std::optional<board::HistoryRow> lastMonthClosed;
  std::optional<board::HistoryRow> lastYearClosed;
  std::vector<board::HistoryRow> historyRows;  // all its committed rows, in file order
  std::string warning;                         // a file that has the history's name and is not one
};

// How long to wait for a run that holds the board, and what to show then.
struct LockWait {
  std::chrono::milliseconds limit = platform::kBoardLockWait;
  platform::BoardWaitDisplay display = [](bool) {};
};

// The board lock as a reader takes it: only where the lock file is there.
// Raises platform::Refusal.
platform::BoardLock lockForReading(platform::SystemCalls& calls, std::string_view statsPath,
                                   const LockWait& wait);

// Configuration field 4 of STATCFG.ZOV in the current directory. Raises platform::Refusal.
std::string boardStatsPath(platform::SystemCalls& calls);

// The board of STATCFG.ZOV in the current directory. Raises platform::Refusal.
BoardFigures readBoardFigures(platform::SystemCalls& calls, platform::CalendarDate today,
                              const LockWait& wait = {});

// The statistics file alone. Raises platform::Refusal.
BoardFigures readStatsFileFigures(platform::SystemCalls& calls, std::string_view statsPath,
                                  const LockWait& wait = {});

}  // namespace tallystats
