#include "platform/system_date.h"

#include <windows.h>

namespace platform {

CalendarDate localDate() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  return CalendarDate{now.wYear, now.wMonth, now.wDay};
}

// The offset is what the zone's rules make of this moment: local minus UTC.
LocalTime localTime() {
  FILETIME utcNow;
  ::GetSystemTimeAsFileTime(&utcNow);
  SYSTEMTIME universal, local;
  FILETIME localNow;
  if (!::FileTimeToSystemTime(&utcNow, &universal) ||
      !::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local) ||
      !::SystemTimeToFileTime(&local, &localNow)) {
    ::GetLocalTime(&local);
    return LocalTime{CalendarDate{local.wYear, local.wMonth, local.wDay}, local.wHour,
                     local.wMinute, local.wSecond, 0};
  }
  auto steps = [](const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
  };
  std::int64_t offsetSeconds = (steps(localNow) - steps(utcNow)) / 10'000'000;
  // The clock's steps fall between the two readings; the offset is whole minutes.
  int offsetMinutes = static_cast<int>((offsetSeconds + (offsetSeconds < 0 ? -30 : 30)) / 60);
  return LocalTime{CalendarDate{local.wYear, local.wMonth, local.wDay}, local.wHour, local.wMinute,
                   local.wSecond, offsetMinutes};
}

// The zone's rules for that time, as Windows keeps them (daylight saving of
// that date, not of today).
CalendarDate localDateAt(std::int64_t unixSeconds) {
  constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
  std::uint64_t steps =
      static_cast<std::uint64_t>(unixSeconds + kSecondsFrom1601To1970) * 10'000'000u;
  FILETIME utc{static_cast<DWORD>(steps), static_cast<DWORD>(steps >> 32)};
  SYSTEMTIME universal, local;
  if (!::FileTimeToSystemTime(&utc, &universal) ||
      !::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) {
    return CalendarDate{1970, 1, 1};
  }
  return CalendarDate{local.wYear, local.wMonth, local.wDay};
}

// GetLocalTime takes the zone from Windows itself, with no file to open.
void loadLocalTimeZone() {}

}  // namespace platform
