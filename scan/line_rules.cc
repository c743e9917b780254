#include "scan/line_rules.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "textio/number_reading.h"

namespace scan {

using textio::Extended;

namespace {

// minutes / 60 rounded to the 64-bit significand, halves to even, by long
// division in integers: nothing is computed in Extended at compile time,
// and the table made from it must hold what the division gives.
Extended hoursOfMinutesExactly(std::uint64_t minutes) {
  if (minutes == 0) return Extended(0);
  // remainder / divisor, in [1, 2), times 2^exponent is the quotient.
  std::uint64_t remainder = minutes;
  std::uint64_t divisor = 60;
  int exponent = 0;
  for (; remainder < divisor; remainder <<= 1) --exponent;
  for (; remainder >= 2 * divisor; divisor <<= 1) ++exponent;
  std::uint64_t significand = 0;
  for (int bit = 0; bit < 64; ++bit) {
    bool one = remainder >= divisor;
    significand = significand << 1 | one;
    remainder = (remainder - (one ? divisor : 0)) << 1;
  }
  // What is left, remainder / (2 x divisor) of a last place, rounds.
  if (remainder > divisor || (remainder == divisor && (significand & 1) != 0)) {
    if (++significand == 0) {
      significand = std::uint64_t{1} << 63;
      ++exponent;
    }
  }
  return textio::scaleByPowerOfTwo(Extended(significand), exponent - 63);
}

}  // namespace

int hourSlotOfStart(char first, char second) {
  const char start[] = {first, second};
  textio::NumberReading hour = textio::readNumberRule(std::string_view(start, 2));
  if (hour.error) return 0;
  Extended slot = textio::nearestWhole(static_cast<Extended>(hour.value) +
                                       static_cast<Extended>(board::kFirstHourSlot));
  if (slot < board::kFirstHourSlot || slot > board::kLastHourSlot) return 0;
  return static_cast<int>(slot);
}

void clearHourCache(HourCache& cache) { cache.hours.fill(HourCache::kUnknown); }

int learnHour(HourCache& cache, std::uint16_t start) {
  int slot = hourSlotOfStart(static_cast<char>(start & 0xFF), static_cast<char>(start >> 8));
  int hour = slot == 0 ? HourCache::kNoHour : slot - board::kFirstHourSlot;
  cache.hours[start] = static_cast<std::uint8_t>(hour);
  return hour;
}

// Minutes are below 100 nearly always; their quotients by 60 are worked out
// once, at start-up, so that a log line costs no division.
const std::array<Extended, 100> kHoursOfMinutes = [] {
  std::array<Extended, 100> hours{};
  for (int minutes = 0; minutes < 100; ++minutes)
    hours[minutes] = hoursOfMinutesExactly(static_cast<std::uint64_t>(minutes));
  return hours;
}();

float addOneRepeatedly(float value, std::uint64_t times) {
  // Adding one never takes a finite float out of its range; one added to
  // an infinite or NaN value leaves it as it is.
  while (times > 0 && std::isfinite(value)) {
    Extended exact = Extended{value} + 1;
    float next = textio::storeFloat(exact);
    if (next == value) break;  // 1 is below half the spacing here: it stays so
    if (Extended{next} != exact) {
      value = next;
      --times;
      continue;
    }
    // Every step that stays below the next power of two (for a positive
    // value whose spacing is at most 1), or at or below zero (for a negative
    // one), lands on a float, so a run of them can be taken at once.
    std::uint64_t steps = 1;
    int exponent = 0;
    std::frexp(value, &exponent);
    if (value > 0 && exponent <= 24) {
      Extended room =
          textio::ceilValue(textio::scaleByPowerOfTwo(Extended{1}, exponent) - Extended{value}) - 1;
      if (room > 1) steps = static_cast<std::uint64_t>(room);
    } else if (value < 0 && exponent <= 24) {
      Extended room = textio::floorValue(-Extended{value});
      if (room > 1) steps = static_cast<std::uint64_t>(room);
    }
    steps = std::min(steps, times);
    value = textio::storeFloat(Extended{value} + static_cast<Extended>(steps));
    times -= steps;
  }
  return value;
}

}  // namespace scan
