#include "analyzer/stat_table.h"

#include <string>

#include "analyzer/progress_display.h"
#include "analyzer/step_labels.h"
#include "board/stat_table.h"
#include "board/stats_file.h"
#include "platform/failure.h"
#include "textio/extended.h"
#include "textio/float_store.h"
#include "textio/number_reading.h"
#include "textio/text_ops.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"

namespace analyzer {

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

}  // namespace

void saveStatTable(platform::Host& host, ProgressDisplay& display, const StatTable& table,
                   std::string_view statsPath, std::string_view saveMode) {
  showStatus(display, "Updating Stats.....             ");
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
    showStatus(display, "Saving Monthly Statistic Data    ");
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

}  // namespace analyzer
