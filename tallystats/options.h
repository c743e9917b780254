// The command line of tallystats.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/system_date.h"
#include "tallystats/formats.h"

namespace tallystats {

// The text of --help, its formats from kFormatForms.
std::string usageText();

struct Options {
  bool help = false;
  bool version = false;
  Format format = Format::Table;
  std::optional<std::string> statsFile;
  std::optional<std::string> board;
  std::optional<std::string> output;
  bool history = false;
  bool callsPerDay = false;
  bool startHistory = false;
  std::optional<platform::CalendarDate> since;
  std::optional<bool> lastRunComplete;  // --last-run
};

struct ParsedOptions {
  std::optional<Options> options;
  std::string error;  // why there are none
};

// args without the program name.
ParsedOptions parseOptions(std::span<const std::string_view> args);

}  // namespace tallystats
