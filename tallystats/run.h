// One tallystats run, given its host, so that tests run it in process.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/system_calls.h"
#include "platform/system_date.h"
#include "tallystats/figures.h"

namespace tallystats {

struct RunResult {
  int status = 0;
  std::string output;  // for the standard output
  std::string errors;  // for the standard error
};

// args without the program name. An --output file is written here; the
// standard streams are the caller's.
// now: the time a --last-run report gives (the host's clock where unset).
RunResult runTallystats(std::span<const std::string_view> args, platform::SystemCalls& calls,
                        platform::CalendarDate today, const LockWait& wait = {},
                        std::optional<std::int64_t> now = std::nullopt);

}  // namespace tallystats
