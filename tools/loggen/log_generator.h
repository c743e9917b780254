// A deterministic, realistic BBS activity log for timing and testing the
// scan. The same options always give the same bytes, on any host: the
// generator uses its own random numbers, no library distributions.
//
// The log is a day-by-day record of caller sessions. Event lines begin with the
// two-digit hour and "] -"; a session has a connect line with the speed and
// the error-correction state, a log-on line with the weekday, the graphics
// mode, activities (bulletins, doors, transfers, mail), a log-off and a
// "Logged:" line with the minutes before "with". Between sessions stand modem
// chatter, node status, day banners, long chat lines and the odd garbled
// line, so that every counted text occurs at a plausible rate, also inside
// other words. The counted texts in the lines are those of the scan's table
// (scan/counted_texts.h), so that a text changed there is changed here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace loggen {

struct LogOptions {
  std::uint64_t bytes = 1 << 20;  // exactly this many; the last line is cut to fit
  std::uint64_t seed = 1;
  // LF-only line ends: to the scan the whole log is then one line.
  bool singleLine = false;
};

// Hands the log to write in consecutive parts of about a megabyte.
void generateLog(const LogOptions& options, const std::function<void(std::string_view)>& write);

// The whole log as one text, for small sizes.
std::string generateLog(const LogOptions& options);

}  // namespace loggen
