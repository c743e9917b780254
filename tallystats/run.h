// One tallystats run, given its host, so that tests run it in process.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/system_calls.h"
#include "platform/system_date.h"

namespace tallystats {

struct RunResult {
  int status = 0;
  std::string output;  // for the standard output
  std::string errors;  // for the standard error
};

// args without the program name. An --output file is written here; the
// standard streams are the caller's.
RunResult runTallystats(std::span<const std::string_view> args, platform::SystemCalls& calls,
                        platform::CalendarDate today);

}  // namespace tallystats
