// The slots of the statistics table by number: the vocabulary that the
// statistics file, the scan and the bulletin pages share. A slot or group of
// slots with a rule of its own, or one that the code takes by itself, has a
// name here; the scan's table of counted texts and the bulletin pages' row
// tables give the others by number, beside the text that counts or shows them.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace board {

// Slots 1 to 70; element 0 of a table's arrays belongs to no slot.
inline constexpr int kSlotCount = 70;

// Calls by connection speed, slowest first: up to 1200 bps (300 and 1200
// together), 2400, 9600, 14400, 19200 and 28800 bps. Their sum is the call
// total; the activity page's "2400-" row shows 2400 added into the first.
inline constexpr int kFirstSpeedSlot = 1;
inline constexpr int k2400BpsSlot = 2;
inline constexpr int kLastSpeedSlot = 6;

// Log-on failures: wrong password, birth date or phone number, bad name.
inline constexpr int kFirstLogonFailureSlot = 7;
inline constexpr int kLastLogonFailureSlot = 9;

// Log-offs: normal, dropped, time exceeded, no activity.
inline constexpr int kFirstLogoffSlot = 10;
inline constexpr int kLastLogoffSlot = 13;

inline constexpr int kBulletinsReadSlot = 14;
// "QUES" counts only on a line that also holds "completed".
inline constexpr int kQuestionnaireSlot = 20;
inline constexpr int kSysopPagedSlot = 21;
// Hours on line with a fraction: the minutes of a "Logged:" line over 60.
inline constexpr int kHoursOnLineSlot = 22;
// Never counted from the log: the call total of the speeds, and the divisor
// of the per-call averages.
inline constexpr int kCallsSlot = 25;

// Calls by weekday, Sunday first.
inline constexpr int kFirstWeekdaySlot = 26;
inline constexpr int kLastWeekdaySlot = 32;

// Graphics modes: ANSI ("ANSI", and also "NONE") and RIP.
inline constexpr int kAnsiSlot = 33;
inline constexpr int kRipSlot = 34;

// Calls by hour of the day: kFirstHourSlot + h for the hour h from 0 to 23.
inline constexpr int kFirstHourSlot = 35;
inline constexpr int kLastHourSlot = 58;

// Connections with and without error correction ("MNP:YES", "MNP:NO").
inline constexpr int kErrorCorrectionSlot = 59;
inline constexpr int kNoErrorCorrectionSlot = 60;

// Spare: counted by no text yet and shown on neither page, for a new
// counted text. The scan's own slots are the others below them but
// kCallsSlot.
inline constexpr int kFirstSpareSlot = 61;
inline constexpr int kLastSpareSlot = kSlotCount;

static_assert(kLastHourSlot - kFirstHourSlot + 1 == 24);
static_assert(kFirstSpareSlot == kNoErrorCorrectionSlot + 1 && kFirstSpareSlot <= kLastSpareSlot,
              "the spare slots follow the scan's last one");

// Each slot's key for programs that read the figures (tallystats): stable
// snake_case names, released once and never changed, except that a spare
// slot's key changes when the slot gets a meaning. The bulletin's labels are
// the DOS texts and stay apart; only slot numbers and these keys are shared.
inline constexpr std::array<std::string_view, kSlotCount + 1> kSlotKeys{
    "",  // element 0: no slot
    // 1 to 6
    "calls_up_to_1200_bps",
    "calls_2400_bps",
    "calls_9600_bps",
    "calls_14400_bps",
    "calls_19200_bps",
    "calls_28800_bps",
    // 7 to 9
    "logon_failures_password",
    "logon_failures_birth_date_or_phone",
    "logon_failures_bad_name",
    // 10 to 13
    "logoffs_normal",
    "logoffs_dropped",
    "logoffs_time_exceeded",
    "logoffs_no_activity",
    // 14 to 25
    "bulletins_read",
    "doors_entered",
    "downloads",
    "messages_left",
    "new_users",
    "newsletters_read",
    "questionnaires_answered",
    "sysop_pages",
    "hours_on_line",
    "mail_batch_runs",
    "uploads",
    "calls",
    // 26 to 32
    "calls_sunday",
    "calls_monday",
    "calls_tuesday",
    "calls_wednesday",
    "calls_thursday",
    "calls_friday",
    "calls_saturday",
    // 33 to 34
    "callers_ansi",
    "callers_rip",
    // 35 to 46
    "calls_hour_0",
    "calls_hour_1",
    "calls_hour_2",
    "calls_hour_3",
    "calls_hour_4",
    "calls_hour_5",
    "calls_hour_6",
    "calls_hour_7",
    "calls_hour_8",
    "calls_hour_9",
    "calls_hour_10",
    "calls_hour_11",
    // 47 to 58
    "calls_hour_12",
    "calls_hour_13",
    "calls_hour_14",
    "calls_hour_15",
    "calls_hour_16",
    "calls_hour_17",
    "calls_hour_18",
    "calls_hour_19",
    "calls_hour_20",
    "calls_hour_21",
    "calls_hour_22",
    "calls_hour_23",
    // 59 to 60
    "connections_error_correcting",
    "connections_not_error_correcting",
    // 61 to 70
    "spare_61",
    "spare_62",
    "spare_63",
    "spare_64",
    "spare_65",
    "spare_66",
    "spare_67",
    "spare_68",
    "spare_69",
    "spare_70",
};

// A spare slot's key, "spare_61": kept until the slot gets a meaning.
constexpr bool isSpareKey(std::string_view key) { return key.starts_with("spare_"); }

namespace detail {
constexpr bool isSnakeCase(std::string_view key) {
  if (key.empty() || key.front() == '_' || key.back() == '_') return false;
  if (key.front() >= '0' && key.front() <= '9') return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    char c = key[i];
    bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!allowed || (c == '_' && key[i + 1] == '_')) return false;
  }
  return true;
}
constexpr bool slotKeysAreDistinctSnakeCase() {
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    if (!isSnakeCase(kSlotKeys[slot])) return false;
    for (int other = 1; other < slot; ++other)
      if (kSlotKeys[other] == kSlotKeys[slot]) return false;
  }
  return kSlotKeys[0].empty();
}
constexpr bool spareKeysOnSpareSlots() {
  for (int slot = 1; slot <= kSlotCount; ++slot)
    if (isSpareKey(kSlotKeys[slot]) != (slot >= kFirstSpareSlot)) return false;
  return true;
}
}  // namespace detail
static_assert(detail::slotKeysAreDistinctSnakeCase(),
              "every slot from 1 to 70 needs a key of its own, in snake_case");
static_assert(detail::spareKeysOnSpareSlots(),
              "the slots from kFirstSpareSlot on, and only they, have spare_ keys");
static_assert(kSlotKeys[kCallsSlot] == "calls" && kSlotKeys[kHoursOnLineSlot] == "hours_on_line" &&
                  kSlotKeys[kFirstHourSlot + 13] == "calls_hour_13",
              "a key stands beside the wrong slot");

}  // namespace board
