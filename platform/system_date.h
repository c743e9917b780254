#pragma once

#include <cstdint>

namespace platform {

struct CalendarDate {
  int year;   // 1 to 9999
  int month;  // 1 to 12
  int day;    // 1 to 31
};

// A moment of the local clock, with the zone's offset from UTC at it.
struct LocalTime {
  CalendarDate date;
  int hour;              // 0 to 23
  int minute;            // 0 to 59
  int second;            // 0 to 60
  int utcOffsetMinutes;  // east of UTC positive
};

// Today's local date, read anew on every call.
CalendarDate localDate();

// The local clock now, read anew on every call.
LocalTime localTime();

// The local date at a time given in seconds since 1970-01-01 UTC.
CalendarDate localDateAt(std::int64_t unixSeconds);

// Reads the local time zone now. The system reads it at the first date
// otherwise, and a run that has no file handle free then would get UTC.
void loadLocalTimeZone();

}  // namespace platform
