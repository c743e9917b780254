// The rules by which a line adds to a slot through its own characters rather
// than through a text alone: the hour rule, by which a line with "] -" counts
// in the slot of the hour written at its start, and the minutes rule, by
// which a line with "Logged:" and "with" adds the minutes written before its
// first "with", over 60. countLine applies them as they are written; the
// line matcher in the forms here, which give the same values without reading
// a number or dividing on nearly every line. Here too is how the matcher
// adds the counts that only ever grow by 1, all at once at the end.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "board/slots.h"
#include "textio/extended.h"
#include "textio/float_store.h"

namespace analyzer {

// The hour rule: the line's first two characters read as a number, plus the
// first hour slot, to the nearest whole number (halves to even). The slot, or
// 0 when that is none of the 24 hour slots or the characters are no number
// the rule accepts (a number in a log line never ends the run).
int hourSlotOfStart(char first, char second);

// A line's first two characters as one 16-bit word, the first lowest: as
// they stand in memory.
constexpr std::uint16_t startWord(char first, char second) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(first) |
                                    static_cast<unsigned char>(second) << 8);
}

// hourSlotOfStart's answers for the starts that a run has met, by startWord:
// the rule itself, read once per start. A log has a few dozen starts, and
// the rule reads a number, so nearly every line's hour is one lookup. An
// answer is kept as its hour, the slot less kFirstHourSlot (0 to 23), or as
// kNoHour; those and kUnknown are all below 32, so that they can stand for
// vector lanes.
struct HourCache {
  static constexpr std::uint8_t kNoHour = 24;   // the start gives no hour slot
  static constexpr std::uint8_t kUnknown = 25;  // a start not met yet
  std::array<std::uint8_t, 1 << 16> hours;
};

// Every start unknown, as a cache starts.
void clearHourCache(HourCache& cache);

// The rule's answer for a start not met yet, kept: its hour or kNoHour.
int learnHour(HourCache& cache, std::uint16_t start);

// The hour rule's slot for a start, 0 for none, as hourSlotOfStart gives it.
inline int hourSlotOf(HourCache& cache, std::uint16_t start) {
  int hour = cache.hours[start];
  if (hour == HourCache::kUnknown) [[unlikely]] {
    hour = learnHour(cache, start);
  }
  return hour == HourCache::kNoHour ? 0 : board::kFirstHourSlot + hour;
}

// The hours of 0 to 99 minutes, as Extended(minutes) / 60 gives them.
extern const std::array<textio::Extended, 100> kHoursOfMinutes;

// The minutes rule's reading of the three characters before a line's first
// "with": they count only when they are digits and blanks with at least one
// digit, as a host writes a session's minutes, and then read by the number
// rule (blanks ignored: " 45" is 45, "1 2" is 12). Anything else - a sign, a
// point, an exponent, "&H", a suffix, a tab, a letter - lets a caller who
// picks a name ending in it add any amount, or subtract, so it gives -1: no
// minutes. So a line adds 0 to 999 minutes, never more, never less.
constexpr int minutesBeforeWith(const char* chars) {
  int value = 0;
  bool digit = false;
  for (int i = 0; i < 3; ++i) {
    char c = chars[i];
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      digit = true;
    } else if (c != ' ') {
      return -1;
    }
  }
  return digit ? value : -1;
}

// hours plus minutes (0 to 999, as minutesBeforeWith reads them), in hours.
inline float addMinuteCount(float hours, int minutes) {
  using textio::Extended;
  Extended added = minutes < static_cast<int>(kHoursOfMinutes.size())
                       ? kHoursOfMinutes[static_cast<std::size_t>(minutes)]
                       : Extended{static_cast<double>(minutes)} / Extended{60.0};
  return textio::storeFloat(Extended{hours} + added);
}

// The minutes rule as the matcher adds it: hours plus the minutes before a
// line's first "with", in hours; no minutes add nothing.
inline float addMinutes(float hours, const char* beforeWith) {
  int minutes = minutesBeforeWith(beforeWith);
  return minutes < 0 ? hours : addMinuteCount(hours, minutes);
}

// value + 1 + 1 + ... (times ones), each sum rounded to a float: how the
// counts that only ever grow by 1 are added once their lines are searched.
float addOneRepeatedly(float value, std::uint64_t times);

}  // namespace analyzer
