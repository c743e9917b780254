// The slots of the statistics table by number: the vocabulary that the
// statistics file, the scan and the bulletin pages share. A slot or group of
// slots with a rule of its own, or one that the code takes by itself, has a
// name here; the scan's table of counted texts and the bulletin pages' row
// tables give the others by number, beside the text that counts or shows them.
#pragma once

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

}  // namespace board
