#include "tallystats/run.h"

#include "platform/command_line.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "tallystats/figures.h"
#include "tallystats/formats.h"
#include "tallystats/options.h"

namespace tallystats {

namespace {

constexpr int kRejectedStatus = 1;

RunResult failed(std::string message) {
  return {kRejectedStatus, "", "tallystats: " + message + "\n"};
}

std::string rejectionText(const Rejection& rejection) {
  std::string text = rejection.file;
  if (rejection.line > 0) text += ": line " + std::to_string(rejection.line);
  return text + ": " + rejection.reason;
}

}  // namespace

RunResult runTallystats(std::span<const std::string_view> args, platform::SystemCalls& calls,
                        platform::CalendarDate today) {
  ParsedOptions parsed = parseOptions(args);
  if (!parsed.options) {
    return {platform::kUsageErrorStatus, "",
            "tallystats: " + parsed.error + "\nTry 'tallystats --help'.\n"};
  }
  const Options& options = *parsed.options;
  if (options.help) return {0, std::string(kUsage), ""};
  if (options.version) return {0, platform::versionText("tallystats"), ""};

  BoardFigures figures;
  try {
    figures = options.statsFile ? readStatsFileFigures(calls, *options.statsFile)
                                : readBoardFigures(calls, today);
  } catch (const Rejection& rejection) {
    return failed(rejectionText(rejection));
  }
  std::string board = options.board.value_or(figures.title ? utf8FromCp437(*figures.title) : "");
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
