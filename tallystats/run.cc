#include "tallystats/run.h"

#include <ctime>
#include <memory>

#include "board/history_file.h"
#include "board/names.h"
#include "platform/command_line.h"
#include "platform/cp437.h"
#include "platform/echoed_text.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "tallystats/figures.h"
#include "tallystats/formats.h"
#include "tallystats/history.h"
#include "tallystats/options.h"
#include "textio/config.h"

namespace tallystats {

namespace {

constexpr int kRejectedStatus = 1;

// A message names files and option values as given: their control bytes
// are masked, as every program masks what it echoes.
std::string complaint(std::string_view message) {
  return "tallystats: " + platform::maskControls(message) + "\n";
}

RunResult failed(std::string_view message) { return {kRejectedStatus, "", complaint(message)}; }

// text on the standard output, or in the --output file.
RunResult delivered(const Options& options, platform::SystemCalls& calls, std::string text,
                    const std::string& warnings) {
  if (!options.output) return {0, std::move(text), warnings};
  try {
    std::unique_ptr<platform::OutputFile> file = platform::createOutputFile(calls, *options.output);
    file->write(text.data(), text.size());
    file->commit();
  } catch (const platform::Failure& failure) {
    return failed("cannot write " + *options.output + ": " +
                  std::string(platform::messageText(failure.message)));
  }
  return {0, "", warnings};
}

// --start-history, --history and --calls-per-day. Raises platform::Refusal.
RunResult runWithHistory(const Options& options, platform::SystemCalls& calls,
                         const LockWait& wait) {
  const std::string statsPath = options.statsFile ? *options.statsFile : boardStatsPath(calls);
  platform::BoardLock lock = lockForReading(calls, statsPath, wait);
  const std::string path = board::historyPathOf(statsPath);
  if (options.startHistory) {
    bool started = false;
    try {
      started = board::startHistory(calls, statsPath);
    } catch (const platform::Failure& failure) {
      return failed("cannot create " + path + ": " +
                    std::string(platform::messageText(failure.message)));
    }
    if (!started) return failed(path + " is there already: it is left as it is");
    return {0, "tallystats: the board keeps its history in " + platform::maskControls(path) + "\n",
            ""};
  }
  std::string warning;
  std::optional<board::HistoryFile> found;
  platform::refuseFailure([&] { return path; },
                          [&] { found = board::findHistory(calls, statsPath, warning); });
  if (!warning.empty()) return failed(warning);
  if (!found) return failed(path + ": the board keeps no history (tallystats --start-history)");
  std::vector<board::HistoryRow> rows = rowsSince(found->history, options.since);
  std::string text = options.history ? formatHistory(found->history.columns, rows, options.format)
                                     : formatCallsPerDay(callsPerDay(rows), options.format);
  return {0, std::move(text), ""};
}

// The metrics after a failed run. The figures stand as the last complete
// run left them: those of the metrics file it wrote, or where there is none
// the board's own, which a failed run never changes. A board whose files are
// rejected gives only the run's end.
RunResult afterAFailedRun(const Options& options, platform::SystemCalls& calls,
                          platform::CalendarDate today, const LockWait& wait,
                          const RunReport& report) {
  std::string previous;
  try {
    if (std::unique_ptr<platform::InputFile> file =
            platform::openInputFileIfPresent(calls, *options.output)) {
      char block[16384];
      for (std::size_t got; (got = file->read(block, sizeof block)) > 0;)
        previous.append(block, got);
    }
  } catch (const platform::Failure& failure) {
    return failed("cannot read " + *options.output + ": " +
                  std::string(platform::messageText(failure.message)));
  }
  std::string title = options.board.value_or("");
  if (!options.board && !options.statsFile) {
    try {
      title = platform::utf8FromCp437(textio::readConfig(calls, board::kConfigFileName).titleText);
    } catch (const platform::Failure&) {
      // The board's configuration is what failed: the label stays empty.
    }
  }
  if (!previous.empty())
    return delivered(options, calls, failedRunMetrics(previous, report, title), "");
  try {
    BoardFigures figures = options.statsFile ? readStatsFileFigures(calls, *options.statsFile, wait)
                                             : readBoardFigures(calls, today, wait);
    return delivered(options, calls, formatFigures(figures, options.format, title, report), "");
  } catch (const platform::Refusal& refusal) {
    return delivered(options, calls, failedRunMetrics("", report, title),
                     complaint(refusal.message));
  }
}

}  // namespace

RunResult runTallystats(std::span<const std::string_view> args, platform::SystemCalls& calls,
                        platform::CalendarDate today, const LockWait& wait,
                        std::optional<std::int64_t> now) {
  ParsedOptions parsed = parseOptions(args);
  if (!parsed.options) {
    return {platform::kUsageErrorStatus, "",
            complaint(parsed.error) + "Try 'tallystats --help'.\n"};
  }
  const Options& options = *parsed.options;
  if (options.help) return {0, usageText(), ""};
  if (options.version) return {0, platform::versionText("tallystats"), ""};

  if (options.startHistory || options.history || options.callsPerDay) {
    RunResult result;
    try {
      result = runWithHistory(options, calls, wait);
    } catch (const platform::Refusal& refusal) {
      return failed(refusal.message);
    }
    if (result.status != 0 || options.startHistory) return result;
    return delivered(options, calls, std::move(result.output), result.errors);
  }

  std::optional<RunReport> report;
  if (options.lastRunComplete)
    report = RunReport{*options.lastRunComplete, now ? *now : std::int64_t{std::time(nullptr)}};
  if (report && !report->complete) return afterAFailedRun(options, calls, today, wait, *report);

  BoardFigures figures;
  try {
    figures = options.statsFile ? readStatsFileFigures(calls, *options.statsFile, wait)
                                : readBoardFigures(calls, today, wait);
  } catch (const platform::Refusal& refusal) {
    return failed(refusal.message);
  }
  std::string warnings = figures.warning.empty() ? "" : complaint(figures.warning);
  std::string board =
      options.board.value_or(figures.title ? platform::utf8FromCp437(*figures.title) : "");
  std::string text = formatFigures(figures, options.format, board, report);
  return delivered(options, calls, std::move(text), warnings);
}

}  // namespace tallystats
