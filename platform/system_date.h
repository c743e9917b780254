#pragma once

namespace platform {

struct CalendarDate {
  int year;   // 1 to 9999
  int month;  // 1 to 12
  int day;    // 1 to 31
};

// Today's local date, read anew on every call.
CalendarDate localDate();

}  // namespace platform
