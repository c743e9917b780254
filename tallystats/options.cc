#include "tallystats/options.h"

#include <utility>

#include "platform/command_line.h"
#include "tallystats/history.h"

namespace tallystats {

namespace {

ParsedOptions refuse(std::string error) { return {std::nullopt, std::move(error)}; }

const FormatForm& formOf(Format format) {
  for (const FormatForm& form : kFormatForms)
    if (form.format == format) return form;
  return kFormatForms[0];
}

// "table|json|csv"
std::string formatChoice(bool historyOnly) {
  std::string choice;
  for (const FormatForm& form : kFormatForms)
    if (form.ofHistory || !historyOnly) {
      if (!choice.empty()) choice += '|';
      choice += form.name;
    }
  return choice;
}

// The formats and their help, as words wrapped under the column of the
// options' help.
std::string formatHelp() {
  constexpr std::size_t kIndent = 20, kWidth = 71;
  std::string words;
  for (std::size_t i = 0; i < kFormatForms.size(); ++i) {
    if (i > 0) words += i + 1 == kFormatForms.size() ? " or " : ", ";
    words += kFormatForms[i].name;
    if (!kFormatForms[i].help.empty()) {
      words += ' ';
      words += kFormatForms[i].help;
    }
  }
  std::string text = "  --format=FORMAT   ";
  std::size_t column = kIndent;
  std::size_t start = 0;
  while (start < words.size()) {
    std::size_t end = words.find(' ', start);
    if (end == std::string::npos) end = words.size();
    std::size_t length = end - start;
    if (column > kIndent && column + 1 + length > kWidth) {
      text += '\n';
      text.append(kIndent, ' ');
      column = kIndent;
    } else if (column > kIndent) {
      text += ' ';
      ++column;
    }
    text += words.substr(start, length);
    column += length;
    start = end + 1;
  }
  text += '\n';
  return text;
}

}  // namespace

std::string usageText() {
  const std::string all = formatChoice(false), ofHistory = formatChoice(true);
  std::string text = "Usage: tallystats [--format=";
  text += all;
  text +=
      "] [--stats FILE]\n"
      "                  [--board NAME] [--output FILE] [--last-run=complete|failed]\n"
      "       tallystats --history [--since DATE] [--format=";
  text += ofHistory;
  text +=
      "] [--stats FILE]\n"
      "       tallystats --calls-per-day [--since DATE] [--format=";
  text += ofHistory;
  text +=
      "]\n"
      "       tallystats --start-history [--stats FILE]\n"
      "Prints a board's statistics for programs: each of the 70 slots with its\n"
      "key, the month and year to date as the last bulletin showed them, and the\n"
      "counts the statistics file holds. By default the board is the one that\n"
      "STATCFG.ZOV in the current directory describes; its log is read when the\n"
      "figures need it; where the board keeps a history, the figures are its last\n"
      "run's. Nothing on the board is written but by --start-history.\n"
      "\n";
  text += formatHelp();
  text +=
      "  --stats FILE      only this statistics file; the shown figures then\n"
      "                    only where the file alone gives them\n"
      "  --board NAME      the board label of the metrics and the page's title\n"
      "                    (default: the title in STATCFG.ZOV); needed with\n"
      "                    --stats for prometheus\n"
      "  --output FILE     write FILE through a temporary and a rename instead\n"
      "                    of the standard output\n"
      "  --last-run=HOW    with prometheus and --output: the metrics also say how\n"
      "                    the last run ended (complete or failed); after a failed\n"
      "                    run the figures of FILE stand as the last complete run\n"
      "                    left them\n"
      "  --history         the board's history instead: its rows (csv, json) or\n"
      "                    the closing figures month by month (table)\n"
      "  --calls-per-day   the calls of each day that had a run, from the history\n"
      "  --since DATE      only rows from DATE on (2026-12-01 or 12-01-2026)\n"
      "  --start-history   create the history beside the statistics file: from\n"
      "                    then on the board keeps one (delete it to stop)\n"
      "  --help            show this help and exit\n"
      "  --version         show the version and exit\n"
      "\n"
      "Exit status: 0 when the figures were written, 1 when a file is rejected\n"
      "as a run would reject it or the output cannot be written, 2 for a bad\n"
      "command line.\n";
  return text;
}

ParsedOptions parseOptions(std::span<const std::string_view> args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    platform::LongOption option = platform::splitLongOption(arg);
    std::string_view name = option.name;
    std::optional<std::string_view>& value = option.value;
    auto takeValue = [&] { return platform::takeOptionValue(option, args, i); };
    if (name == "--help" && !value) {
      options.help = true;
    } else if (name == "--version" && !value) {
      options.version = true;
    } else if ((name == "--history" || name == "--calls-per-day" || name == "--start-history") &&
               !value) {
      bool& flag = name == "--history"         ? options.history
                   : name == "--calls-per-day" ? options.callsPerDay
                                               : options.startHistory;
      flag = true;
    } else if (name == "--last-run") {
      if (!takeValue() || (*value != "complete" && *value != "failed"))
        return refuse("--last-run needs complete or failed");
      if (options.lastRunComplete) return refuse("--last-run may be given once");
      options.lastRunComplete = *value == "complete";
    } else if (name == "--since") {
      if (!takeValue()) return refuse("--since needs a date");
      if (options.since) return refuse("--since may be given once");
      options.since = parseDateOption(*value);
      if (!options.since)
        return refuse("--since needs a date as 2026-12-01 or 12-01-2026, not '" +
                      std::string(*value) + "'");
    } else if (name == "--format") {
      const std::string names = formatNames();
      if (!takeValue()) return refuse("--format needs " + names);
      bool known = false;
      for (const FormatForm& form : kFormatForms) {
        if (*value == form.name) {
          options.format = form.format;
          known = true;
        }
      }
      if (!known) return refuse("--format needs " + names + ", not '" + std::string(*value) + "'");
    } else if (name == "--stats" || name == "--board" || name == "--output") {
      if (!takeValue() || value->empty()) return refuse(std::string(name) + " needs a value");
      std::optional<std::string>& field = name == "--stats"   ? options.statsFile
                                          : name == "--board" ? options.board
                                                              : options.output;
      if (field) return refuse(std::string(name) + " may be given once");
      field = std::string(*value);
    } else {
      return refuse("unknown argument '" + std::string(arg) + "'");
    }
  }
  if (options.help || options.version) return {options, ""};
  if (int(options.history) + int(options.callsPerDay) + int(options.startHistory) > 1)
    return refuse("--history, --calls-per-day and --start-history go one at a time");
  if ((options.history || options.callsPerDay) && !formOf(options.format).ofHistory) {
    const std::string names = formatNames(true);
    return refuse("--history and --calls-per-day are " + names);
  }
  if (options.since && !options.history && !options.callsPerDay)
    return refuse("--since goes with --history or --calls-per-day");
  if (options.lastRunComplete && (options.format != Format::Prometheus || !options.output ||
                                  options.history || options.callsPerDay || options.startHistory))
    return refuse("--last-run goes with --format=prometheus and --output");
  if (options.startHistory && (options.output || options.board))
    return refuse("--start-history writes the history alone");
  if (options.statsFile && options.format == Format::Prometheus && !options.board)
    return refuse("--format=prometheus with --stats needs --board NAME");
  return {options, ""};
}

}  // namespace tallystats
