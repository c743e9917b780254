#include "logtally/table_steps.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/history.h"
#include "board/history_file.h"
#include "board/stat_table.h"
#include "board/stats_file.h"
#include "logtally/progress_display.h"
#include "logtally/step_labels.h"
#include "platform/cp437.h"
#include "platform/echoed_text.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "textio/extended.h"
#include "textio/float_store.h"
#include "textio/number_reading.h"
#include "textio/text_ops.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"

namespace logtally {

namespace {

using platform::atStep;
using textio::Extended;

float sumOf(float a, float b) {
  return textio::storeFloat(static_cast<Extended>(a) + static_cast<Extended>(b));
}

// Characters start and start + 1 of the date text, by the number-reading rule.
double dateField(const std::string& date, long start) {
  return textio::readNumberText(textio::substring(date, start, 2));
}

constexpr std::string_view kMonthSavedStatus = "Saving Monthly Statistic Data    ";

// The save of a board without a history: "D" keeps the month counts, and
// every run on the 1st of a month rolls over.
void saveByTheDay(platform::Host& host, ProgressDisplay& display, const StatTable& table,
                  std::string_view statsPath, std::string_view saveMode) {
  const std::string date = textio::dateText(host.today());
  const double day = dateField(date, 4);

  if (day != 1) {
    atStep(kOtherDaySaveStep, [&] {
      // Only exactly "D" keeps the month counts between runs; any other mode
      // leaves the file for the roll-over to write.
      if (saveMode != "D") return;
      textio::TextWriter writer = textio::openForWriting(host.calls, statsPath);
      for (int slot = 1; slot <= kSlotCount; ++slot) {
        board::writeSlotLine(writer, table.monthCount[slot], table.yearToDateCount[slot]);
      }
      writer.close();
    });
    return;
  }

  // The 1st of a month: every run on that day moves its month into the year,
  // whatever the save mode, and January starts the year afresh without it.
  atStep(kMonthStartSaveStep, [&] {
    showStatus(display, kMonthSavedStatus);
    const bool january = dateField(date, 1) == 1;
    textio::TextWriter writer = textio::openForWriting(host.calls, statsPath);
    for (int slot = 1; slot <= kSlotCount; ++slot) {
      float yearToDate = sumOf(table.yearToDateCount[slot], table.monthCount[slot]);
      if (january) yearToDate = 0;
      board::writeSlotLine(writer, 0.0f, yearToDate);
    }
    writer.close();
  });
}

std::string cp437ToUtf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437) out += platform::cp437Glyph(static_cast<std::uint8_t>(c));
  return out;
}

std::string statsFileBytes(const StatTable& table) {
  std::string bytes;
  textio::TextWriter writer = textio::memoryWriter(bytes);
  for (int slot = 1; slot <= kSlotCount; ++slot)
    board::writeSlotLine(writer, table.monthCount[slot], table.yearToDateCount[slot]);
  writer.close();
  return bytes;
}

void replaceFile(platform::SystemCalls& calls, std::string_view dosPath, const std::string& bytes,
                 platform::Leftovers leftovers = platform::Leftovers::Keep) {
  std::unique_ptr<platform::OutputFile> file =
      platform::createOutputFile(calls, dosPath, leftovers);
  file->write(bytes.data(), bytes.size());
  file->commit();
}

// With a history the roll-over happens at the first run in a later month
// than the history's latest, whatever the day. The rows go in before the
// statistics file is saved and carry its digests, so a run stopped between
// the two leaves rows that every reader knows never committed.
void saveWithHistory(platform::Host& host, ProgressDisplay& display, const StatTable& table,
                     std::string_view statsPath, std::string_view saveMode,
                     const board::HistoryFile& found, platform::Leftovers leftovers) {
  const board::RollOverDecision decision = board::decideRollOver(found.history, host.today());
  board::HistoryRow run;
  run.date = textio::dateText(host.today());
  run.time = board::isoLocalTimeText(host.now());
  run.event = board::kRunEvent;
  run.saveMode = cp437ToUtf8(saveMode);
  run.figures = makeBulletinCopy(table);
  run.loadedDigest = board::statsDigest(found.statsBytes);

  std::vector<board::HistoryRow> rows;
  std::optional<std::string> saved;
  if (decision.closesMonth) {
    StatTable rolled;
    for (int slot = 1; slot <= kSlotCount; ++slot)
      rolled.yearToDateCount[slot] =
          decision.closesYear ? 0.0f : sumOf(table.yearToDateCount[slot], table.monthCount[slot]);
    saved = statsFileBytes(rolled);
    rows.push_back(run);
    board::HistoryRow month = run;
    month.event = board::kMonthClosedEvent;
    month.closed = board::closedMonthText(decision.closedYear, decision.closedMonth);
    rows.push_back(month);
    if (decision.closesYear) {
      board::HistoryRow year = run;
      year.event = board::kYearClosedEvent;
      year.closed = board::closedYearText(decision.closedYear);
      rows.push_back(year);
    }
  } else {
    if (saveMode == "D") saved = statsFileBytes(table);
    rows.push_back(run);
  }
  const std::string savedDigest = board::statsDigest(saved ? *saved : found.statsBytes);
  std::string history = found.bytes.substr(0, found.history.standingBytes);
  for (board::HistoryRow& row : rows) {
    row.savedDigest = savedDigest;
    history += board::historyRowText(row, found.history.columns);
  }

  atStep(decision.closesMonth ? kMonthStartSaveStep : kOtherDaySaveStep, [&] {
    if (decision.closesMonth) showStatus(display, kMonthSavedStatus);
    replaceFile(host.calls, found.path, history, leftovers);
    if (saved) replaceFile(host.calls, statsPath, *saved);
  });
}

}  // namespace

void saveStatTable(platform::Host& host, ProgressDisplay& display, const StatTable& table,
                   std::string_view statsPath, std::string_view saveMode,
                   platform::Leftovers leftovers) {
  showStatus(display, "Updating Stats.....             ");
  std::optional<board::HistoryFile> found = atStep(kSaveStep, [&] {
    std::string warning;
    std::optional<board::HistoryFile> history = board::findHistory(host.calls, statsPath, warning);
    if (!warning.empty()) host.warn("logtally: " + platform::maskControls(warning) + "\n");
    return history;
  });
  if (!found) {
    saveByTheDay(host, display, table, statsPath, saveMode);
    return;
  }
  saveWithHistory(host, display, table, statsPath, saveMode, *found, leftovers);
}

}  // namespace logtally
