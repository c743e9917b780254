#include "platform/system_date.h"

#include <windows.h>

namespace platform {

CalendarDate localDate() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  return CalendarDate{now.wYear, now.wMonth, now.wDay};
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
