#include "platform/system_date.h"

#include <ctime>

namespace platform {

CalendarDate localDate() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

LocalTime localTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return LocalTime{CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
                   local.tm_hour, local.tm_min, local.tm_sec,
                   static_cast<int>(local.tm_gmtoff / 60)};
}

CalendarDate localDateAt(std::int64_t unixSeconds) {
  std::time_t when = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  localtime_r(&when, &local);
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void loadLocalTimeZone() { ::tzset(); }

}  // namespace platform
