#include "tallystats/figures.h"

#include "board/history_file.h"
#include "board/names.h"
#include "platform/failure.h"
#include "scan/scanner.h"
#include "textio/config.h"
#include "textio/text_reader.h"

namespace tallystats {

namespace {

// Runs body; a Failure is refused as the file's, at its line where line is
// greater than 0 by then (a file that cannot be opened has none).
template <class Body>
decltype(auto) inFile(std::string_view file, const int& line, Body&& body) {
  return platform::refuseFailure(
      [&] {
        std::string where(file);
        if (line > 0) where += ": line " + std::to_string(line);
        return where;
      },
      std::forward<Body>(body));
}

constexpr int kNoLine = 0;

struct LoadedFile {
  board::StatTable table;
  std::optional<std::int64_t> updated;
};

// The load of a run, its time taken from the same open file.
LoadedFile loadStats(platform::SystemCalls& calls, std::string_view statsPath) {
  int slot = 0;
  return inFile(statsPath, slot, [&] {
    textio::TextReader reader = textio::openForReading(calls, statsPath);
    LoadedFile loaded{board::readStatTable(reader, slot), reader.modificationTime()};
    reader.close();
    return loaded;
  });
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
  return inFile(statsPath, slot, [&] { return board::makeBulletinCopy(table, slot); });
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
  inFile(logPath, kNoLine, [&] { scan::scanActivityLog(calls, unseen, logPath, table); });
  inFile(statsPath, board::kCallsSlot, [&] { board::takeCallTotal(table); });
}

// The history beside the statistics file, read under the same lock.
std::optional<board::HistoryFile> historyOf(platform::SystemCalls& calls,
                                            std::string_view statsPath, std::string& warning) {
  return inFile(board::historyPathOf(statsPath), kNoLine,
                [&] { return board::findHistory(calls, statsPath, warning); });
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
  return inFile(statsPath, kNoLine, [&] {
    return platform::lockBoard(calls, statsPath, wait.limit, wait.display,
                               platform::LockFileUse::ExistingOnly);
  });
}

std::string boardStatsPath(platform::SystemCalls& calls) {
  return inFile(board::kConfigFileName, kNoLine,
                [&] { return textio::readConfig(calls, board::kConfigFileName).statsPath; });
}

BoardFigures readBoardFigures(platform::SystemCalls& calls, platform::CalendarDate today,
                              const LockWait& wait) {
  textio::Config config;
  inFile(board::kConfigFileName, kNoLine,
         [&] { config = textio::readConfig(calls, board::kConfigFileName); });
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
