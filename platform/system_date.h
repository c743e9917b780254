#pragma once

#include <cstdint>

namespace platform {

struct CalendarDate {
  int year;   // 1 to 9999
  int month;  // 1 to 12
  int day;    // 1 to 31
};

// Today's local date, read anew on every call.
CalendarDate localDate();

// The local date at a time given in seconds since 1970-01-01 UTC.
CalendarDate localDateAt(std::int64_t unixSeconds);

// Reads the local time zone now. The system reads it at the first date
// otherwise, and a run that has no file handle free then would get UTC.
void loadLocalTimeZone();

}  // namespace platform
