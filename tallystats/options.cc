#include "tallystats/options.h"

#include <array>
#include <utility>

#include "tallystats/history.h"

namespace tallystats {

namespace {

constexpr std::array<std::pair<std::string_view, Format>, 5> kFormats{{
    {"table", Format::Table},
    {"json", Format::Json},
    {"csv", Format::Csv},
    {"prometheus", Format::Prometheus},
    {"html", Format::Html},
}};

// "table, json, csv, prometheus or html"
std::string formatNames() {
  std::string names;
  for (std::size_t i = 0; i < kFormats.size(); ++i) {
    if (i > 0) names += i + 1 == kFormats.size() ? " or " : ", ";
    names += kFormats[i].first;
  }
  return names;
}

ParsedOptions refuse(std::string error) { return {std::nullopt, std::move(error)}; }

}  // namespace

ParsedOptions parseOptions(std::span<const std::string_view> args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::string_view name = arg.substr(0, arg.find('='));
    std::optional<std::string_view> value;
    if (name.size() < arg.size()) value = arg.substr(name.size() + 1);
    auto takeValue = [&]() -> bool {
      if (value) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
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
      if (!takeValue()) return refuse("--format needs " + formatNames());
      bool known = false;
      for (const auto& [text, format] : kFormats) {
        if (*value == text) {
          options.format = format;
          known = true;
        }
      }
      if (!known)
        return refuse("--format needs " + formatNames() + ", not '" + std::string(*value) + "'");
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
  if ((options.history || options.callsPerDay) &&
      (options.format == Format::Prometheus || options.format == Format::Html))
    return refuse("--history and --calls-per-day are table, json or csv");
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
