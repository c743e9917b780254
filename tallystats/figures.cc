#include "tallystats/figures.h"

#include "board/history_file.h"
#include "board/names.h"
#include "platform/failure.h"
#include "scan/scanner.h"
#include "textio/config.h"
#include "textio/text_reader.h"

namespace tallystats {

namespace {

[[noreturn]] void reject(std::string_view file, int line, const platform::Failure& failure) {
  throw Rejection{std::string(file), line, std::string(platform::messageText(failure.message))};
}

struct LoadedFile {
  board::StatTable table;
  std::optional<std::int64_t> updated;
};

// The load of a run, its time taken from the same open file.
LoadedFile loadStats(platform::SystemCalls& calls, std::string_view statsPath) {
  int slot = 0;
  try {
    textio::TextReader reader = textio::openForReading(calls, statsPath);
    LoadedFile loaded{board::readStatTable(reader, slot), reader.modificationTime()};
    reader.close();
    return loaded;
  } catch (const platform::Failure& failure) {
    reject(statsPath, slot, failure);
  }
}

bool sameDate(platform::CalendarDate a, platform::CalendarDate b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

// A run on the 1st saves with the roll-over; the file's time tells whether
// today's has happened.
bool rolledOverToday(const LoadedFile& loaded, platform::CalendarDate today) {
  return today.day == 1 && loaded.updated &&
         sameDate(platform::localDateAt(*loaded.updated), today);
}

// The bulletin copy as the run makes it; the stats file is named for a sum
// beyond the float range.
board::StatTable bulletinCopy(const board::StatTable& table, std::string_view statsPath) {
  int slot = 0;
  try {
    return board::makeBulletinCopy(table, slot);
  } catch (const platform::Failure& failure) {
    reject(statsPath, slot, failure);
  }
}

void giveCopy(BoardFigures& figures, const board::StatTable& table, std::string_view statsPath) {
  figures.shown = bulletinCopy(table, statsPath);
  figures.monthShown = figures.yearToDateShown = true;
}

// After the roll-over the stored year to date is the one shown, but on
// 1 January it has been set to 0.
void giveRolledYear(BoardFigures& figures, platform::CalendarDate today) {
  if (today.month == 1) {
    figures.note = "on 1 January the roll-over has set the year to date to 0";
    return;
  }
  figures.shown.yearToDateCount = figures.stored.yearToDateCount;
  figures.yearToDateShown = true;
}

// The log counted into the table as a run counts it; nobody looks at its
// progress.
void scanLog(platform::SystemCalls& calls, std::string_view logPath, board::StatTable& table,
             std::string_view statsPath) {
  scan::ScanProgress unseen;
  try {
    scan::scanActivityLog(calls, unseen, logPath, table);
  } catch (const platform::Failure& failure) {
    reject(logPath, 0, failure);
  }
  try {
    board::takeCallTotal(table);
  } catch (const platform::Failure& failure) {
    reject(statsPath, board::kCallsSlot, failure);
  }
}

// The history beside the statistics file, read under the same lock.
std::optional<board::HistoryFile> historyOf(platform::SystemCalls& calls,
                                            std::string_view statsPath, std::string& warning) {
  try {
    return board::findHistory(calls, statsPath, warning);
  } catch (const platform::Failure& failure) {
    reject(board::historyPathOf(statsPath), 0, failure);
  }
}

// The shown figures of a board that keeps a history, from its last run row.
// False where it keeps none, or no run has been recorded yet.
bool giveHistory(BoardFigures& figures, platform::SystemCalls& calls, std::string_view statsPath) {
  std::optional<board::HistoryFile> found = historyOf(calls, statsPath, figures.warning);
  if (!found) return false;
  figures.historyKept = true;
  for (const board::HistoryRow& row : found->history.rows) {
    if (row.event == board::kRunEvent) figures.lastRun = row;
    if (row.event == board::kMonthClosedEvent) figures.lastMonthClosed = row;
    if (row.event == board::kYearClosedEvent) figures.lastYearClosed = row;
  }
  figures.historyRows = std::move(found->history.rows);
  if (!figures.lastRun) return false;
  figures.shown = figures.lastRun->figures;
  figures.monthShown = figures.yearToDateShown = true;
  return true;
}

}  // namespace

// A run that holds the board past the wait is "Permission denied", as it
// is for a run.
platform::BoardLock lockForReading(platform::SystemCalls& calls, std::string_view statsPath,
                                   const LockWait& wait) {
  try {
    return platform::lockBoard(calls, statsPath, wait.limit, wait.display,
                               platform::LockFileUse::ExistingOnly);
  } catch (const platform::Failure& failure) {
    reject(statsPath, 0, failure);
  }
}

std::string boardStatsPath(platform::SystemCalls& calls) {
  try {
    return textio::readConfig(calls, board::kConfigFileName).statsPath;
  } catch (const platform::Failure& failure) {
    reject(board::kConfigFileName, 0, failure);
  }
}

BoardFigures readBoardFigures(platform::SystemCalls& calls, platform::CalendarDate today,
                              const LockWait& wait) {
  textio::Config config;
  try {
    config = textio::readConfig(calls, board::kConfigFileName);
  } catch (const platform::Failure& failure) {
    reject(board::kConfigFileName, 0, failure);
  }
  // Held until the log has been read too: without "D" the figures need both
  // as one run left them.
  platform::BoardLock lock = lockForReading(calls, config.statsPath, wait);
  LoadedFile loaded = loadStats(calls, config.statsPath);
  BoardFigures figures;
  figures.stored = loaded.table;
  figures.title = config.titleText;
  figures.saveMode = config.saveMode;
  figures.updated = loaded.updated;
  if (giveHistory(figures, calls, config.statsPath)) return figures;
  const bool rolled = rolledOverToday(loaded, today);

  if (config.saveMode == "D") {
    if (!rolled) {
      giveCopy(figures, loaded.table, config.statsPath);
      return figures;
    }
    figures.note = "the roll-over on the 1st has moved the month into the year";
    giveRolledYear(figures, today);
    return figures;
  }
  board::StatTable counted = loaded.table;
  scanLog(calls, config.logPath, counted, config.statsPath);
  if (!rolled) {
    giveCopy(figures, counted, config.statsPath);
    return figures;
  }
  figures.shown.monthCount = counted.monthCount;
  figures.monthShown = true;
  giveRolledYear(figures, today);
  return figures;
}

BoardFigures readStatsFileFigures(platform::SystemCalls& calls, std::string_view statsPath,
                                  const LockWait& wait) {
  platform::BoardLock lock = lockForReading(calls, statsPath, wait);
  LoadedFile loaded = loadStats(calls, statsPath);
  BoardFigures figures;
  figures.stored = loaded.table;
  figures.updated = loaded.updated;
  if (giveHistory(figures, calls, statsPath)) return figures;
  bool monthsSaved = false;
  for (int slot = 1; slot <= board::kSlotCount; ++slot)
    monthsSaved = monthsSaved || loaded.table.monthCount[slot] != 0;
  if (monthsSaved) {
    giveCopy(figures, loaded.table, statsPath);
  } else {
    figures.note = "the month counts are all 0: the save mode and the log (STATCFG.ZOV) are needed";
  }
  return figures;
}

}  // namespace tallystats
