#include "analyzer/scanner.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "analyzer/counted_texts.h"
#include "analyzer/line_matcher.h"
#include "analyzer/line_rules.h"
#include "analyzer/piece_scan.h"
#include "analyzer/progress_display.h"
#include "analyzer/reader_lines.h"
#include "analyzer/step_labels.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "textio/extended.h"
#include "textio/float_store.h"
#include "textio/text_reader.h"

namespace analyzer {

namespace {

using platform::atStep;
using textio::Extended;

bool contains(std::string_view line, std::string_view text) {
  return line.find(text) != std::string_view::npos;
}

void addToSlot(StatTable& table, int slot, Extended amount) {
  table.monthCount[slot] =
      textio::storeFloat(static_cast<Extended>(table.monthCount[slot]) + amount);
}

// The three characters just before the first "with" of the line, as minutes.
// Without a "with" that has three characters before it there are no minutes.
void countMinutes(std::string_view line, StatTable& table, int slot) {
  std::size_t with = line.find(countedText(kTextWith));
  if (with == std::string_view::npos || with < 3) return;
  int minutes = minutesBeforeWith(line.data() + with - 3);
  if (minutes < 0) return;
  addToSlot(table, slot,
            static_cast<Extended>(static_cast<double>(minutes)) / static_cast<Extended>(60.0));
}

}  // namespace

void countLine(std::string_view line, StatTable& table) {
  for (const CountedTextRule& test : kCountedTexts) {
    if (!contains(line, test.text)) continue;
    switch (test.rule) {
      case CountingRule::Plain:
        addToSlot(table, test.slot, 1);
        break;
      case CountingRule::Minutes:
        countMinutes(line, table, test.slot);
        break;
      case CountingRule::Questionnaire:
        if (contains(line, countedText(kTextCompleted))) addToSlot(table, test.slot, 1);
        break;
      case CountingRule::Hour:
        // A line that holds the hour mark has at least two characters.
        static_assert(countedText(kTextHourMark).size() >= 2);
        if (int slot = hourSlotOfStart(line[0], line[1])) addToSlot(table, slot, 1);
        break;
      case CountingRule::MinutesEnd:
      case CountingRule::Completion:
        break;
    }
  }
}

void scanActivityLog(platform::SystemCalls& calls, ProgressDisplay& display,
                     std::string_view logPath, StatTable& table) {
  scanActivityLog(calls, display, logPath, table, hostScanSpread());
}

void scanActivityLog(platform::SystemCalls& calls, ProgressDisplay& display,
                     std::string_view logPath, StatTable& table, const ScanSpread& spread) {
  std::unique_ptr<platform::InputFile> log =
      atStep(kLogOpenStep, [&] { return platform::openInputFile(calls, logPath); });
  const std::uint64_t totalLength = atStep(kLogOpenStep, [&] { return log->size(); });
  // An exact count: a float would stop counting single bytes above 16 MiB.
  // The nodes may append to the log while it is read; what they append is
  // counted as well, but the bytes read stop at the length taken at the
  // start, so that the bar stops at full instead of running over its frame.
  std::uint64_t bytesRead = 0;
  auto addRead = [totalLength](std::uint64_t bytes, std::uint64_t more) {
    return std::min(bytes + more, totalLength);
  };
  // The bar then moves a piece at a time, through figures the scan on one
  // thread passes through too.
  if (scansInPieces(spread, totalLength)) {
    atStep(kLogScanStep, [&] {
      scanLogInPieces(*log, totalLength, spread, table, [&](std::uint64_t lineCharacters) {
        bytesRead = addRead(bytesRead, lineCharacters);
        if (!progressUnchanged(display, bytesRead, totalLength)) {
          atStep(kProgressStep, [&] { updateProgress(display, bytesRead, totalLength); });
        }
      });
    });
    bytesRead = totalLength;
    atStep(kProgressStep, [&] { updateProgress(display, bytesRead, totalLength); });
    atStep(kLogCloseStep, [&] { log.reset(); });
    return;
  }
  textio::TextReader reader(std::move(log));
  // The matcher applies the same rules as countLine, many lines at a time;
  // its counts are all in the table once matching is finished.
  auto matcher = std::make_unique<LineMatcher>();
  startMatching(*matcher, table);
  if (spread.kernel) matcher->kernel = *spread.kernel;
  // The display only moves forward: when neither the first nor the last
  // lines of a stretch changes it, none of them does.
  auto afterStretch = [&] {
    std::uint64_t after = addRead(bytesRead, matcher->bufferedLength);
    if (progressUnchanged(display, bytesRead, totalLength) &&
        progressUnchanged(display, after, totalLength)) {
      bytesRead = after;
      return;
    }
    for (int line = 0; line < matcher->bufferedLines; ++line) {
      bytesRead = addRead(bytesRead, matcher->lineLengths[line]);
      if (!progressUnchanged(display, bytesRead, totalLength)) {
        atStep(kProgressStep, [&] { updateProgress(display, bytesRead, totalLength); });
      }
    }
  };
  auto afterLine = [&] {
    bytesRead = addRead(bytesRead, matcher->lineLength);
    if (!progressUnchanged(display, bytesRead, totalLength)) {
      atStep(kProgressStep, [&] { updateProgress(display, bytesRead, totalLength); });
    }
  };
  atStep(kLogScanStep, [&] {
    matchReaderLines(*matcher, reader, afterStretch, afterLine);
    finishMatching(*matcher);
  });
  // Line ends were not counted: the last update brings the bar to full.
  bytesRead = totalLength;
  atStep(kProgressStep, [&] { updateProgress(display, bytesRead, totalLength); });
  atStep(kLogCloseStep, [&] { reader.close(); });
}

}  // namespace analyzer
