#include "tallystats/run.h"

#include "platform/command_line.h"
#include "platform/cp437.h"
#include "platform/echoed_text.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "tallystats/figures.h"
#include "tallystats/formats.h"
#include "tallystats/options.h"

namespace tallystats {

namespace {

constexpr int kRejectedStatus = 1;

// A message names files and option values as given: their control bytes
// are masked, as every program masks what it echoes.
std::string complaint(std::string_view message) {
  return "tallystats: " + platform::maskControls(message) + "\n";
}

RunResult failed(std::string_view message) { return {kRejectedStatus, "", complaint(message)}; }

std::string rejectionText(const Rejection& rejection) {
  std::string text = rejection.file;
  if (rejection.line > 0) text += ": line " + std::to_string(rejection.line);
  return text + ": " + rejection.reason;
}

}  // namespace

RunResult runTallystats(std::span<const std::string_view> args, platform::SystemCalls& calls,
                        platform::CalendarDate today, const LockWait& wait) {
  ParsedOptions parsed = parseOptions(args);
  if (!parsed.options) {
    return {platform::kUsageErrorStatus, "",
            complaint(parsed.error) + "Try 'tallystats --help'.\n"};
  }
  const Options& options = *parsed.options;
  if (options.help) return {0, std::string(kUsage), ""};
  if (options.version) return {0, platform::versionText("tallystats"), ""};

  BoardFigures figures;
  try {
    figures = options.statsFile ? readStatsFileFigures(calls, *options.statsFile, wait)
                                : readBoardFigures(calls, today, wait);
  } catch (const Rejection& rejection) {
    return failed(rejectionText(rejection));
  }
  std::string board =
      options.board.value_or(figures.title ? platform::utf8FromCp437(*figures.title) : "");
  std::string text = formatFigures(figures, options.format, board);
  if (!options.output) return {0, std::move(text), ""};
  try {
    std::unique_ptr<platform::OutputFile> file = platform::createOutputFile(calls, *options.output);
    file->write(text.data(), text.size());
    file->commit();
  } catch (const platform::Failure& failure) {
    return failed("cannot write " + *options.output + ": " +
                  std::string(platform::messageText(failure.message)));
  }
  return {0, "", ""};
}

}  // namespace tallystats
