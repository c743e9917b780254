// The counted texts: what the scan looks for in every line of the activity
// log, the slot each one adds to and the rule by which it adds. This table
// is the only place where the texts are written. countLine applies it line
// by line, in its order, every test independently of the others; the line
// matcher derives its fingerprint tables from it and checks them against it
// when it is compiled; the log generator builds its lines around these texts
// and prints them for bench/run.
//
// A text is contained in a line when it stands anywhere in it, capitals and
// small letters as written; it counts at most once per line.
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

#include "board/slots.h"

namespace scan {

// One per text of the table, in its order.
enum CountedText : int {
  kTextLogged,
  kTextUserAdded,
  kTextDrop,
  kTextNoActivity,
  kTextUpload,
  kTextExpire,
  kTextDownloaded,
  kTextDoor,
  kText300Bps,
  kText1200Bps,
  kText2400Bps,
  kText9600Bps,
  kText14400Bps,
  kText19200Bps,
  kText28800Bps,
  kTextBulletin,
  kTextNewsletter,
  kTextOffNormally,
  kTextMessageLeft,
  kTextPhoneNumberError,
  kTextBadNames,
  kTextQues,
  kTextCompleted,
  kTextWrongPassword,
  kTextMailBat,
  kTextPagedSysop,
  kTextRip,
  kTextAnsi,
  kTextNone,
  kTextMnpNo,
  kTextMnpYes,
  kTextSun,
  kTextMon,
  kTextTue,
  kTextWed,
  kTextThu,
  kTextFri,
  kTextSat,
  kTextHourMark,
  kTextWith,
  kCountedTextCount
};

enum class CountingRule : std::uint8_t {
  Plain,          // adds 1 to the slot
  Minutes,        // adds the minutes before the line's first kTextWith, over 60
  MinutesEnd,     // adds nothing by itself: the minutes stand just before it
  Questionnaire,  // adds 1 when the line also holds kTextCompleted
  Completion,     // adds nothing by itself: the questionnaire's second text
  Hour,           // adds 1 to the slot plus the hour at the line's start
};

struct CountedTextRule {
  CountedText id;
  std::string_view text;
  int slot;
  CountingRule rule;
};

// The keyword tests, one row each, and the two texts that only help another
// row's rule. Slots with a name of their own are given by it.
inline constexpr CountedTextRule kCountedTexts[] = {
    {kTextLogged, "Logged:", board::kHoursOnLineSlot, CountingRule::Minutes},
    {kTextUserAdded, "user added", 18, CountingRule::Plain},
    {kTextDrop, "DROP", board::kFirstLogoffSlot + 1, CountingRule::Plain},
    {kTextNoActivity, "NO ACTIVITY.", board::kLastLogoffSlot, CountingRule::Plain},
    {kTextUpload, "UPLOAD", 24, CountingRule::Plain},
    {kTextExpire, "Expire", board::kFirstLogoffSlot + 2, CountingRule::Plain},
    {kTextDownloaded, "downloaded", 16, CountingRule::Plain},
    {kTextDoor, "DOOR #", 15, CountingRule::Plain},
    {kText300Bps, "300 bps", board::kFirstSpeedSlot, CountingRule::Plain},
    {kText1200Bps, "1200 bps", board::kFirstSpeedSlot, CountingRule::Plain},
    {kText2400Bps, "2400 bps", board::k2400BpsSlot, CountingRule::Plain},
    {kText9600Bps, "9600 bps", board::kFirstSpeedSlot + 2, CountingRule::Plain},
    {kText14400Bps, "14400 bps", board::kFirstSpeedSlot + 3, CountingRule::Plain},
    {kText19200Bps, "19200 bps", board::kFirstSpeedSlot + 4, CountingRule::Plain},
    {kText28800Bps, "28800 bps", board::kLastSpeedSlot, CountingRule::Plain},
    {kTextBulletin, "Bulletin #", board::kBulletinsReadSlot, CountingRule::Plain},
    {kTextNewsletter, "Newsletter file", 19, CountingRule::Plain},
    {kTextOffNormally, "off NORMALLY.", board::kFirstLogoffSlot, CountingRule::Plain},
    {kTextMessageLeft, "message left", 17, CountingRule::Plain},
    {kTextPhoneNumberError, "Phone number error", board::kFirstLogonFailureSlot + 1,
     CountingRule::Plain},
    {kTextBadNames, "BADNAMES.LST", board::kLastLogonFailureSlot, CountingRule::Plain},
    {kTextQues, "QUES", board::kQuestionnaireSlot, CountingRule::Questionnaire},
    {kTextCompleted, "completed", board::kQuestionnaireSlot, CountingRule::Completion},
    {kTextWrongPassword, "Wrong password", board::kFirstLogonFailureSlot, CountingRule::Plain},
    {kTextMailBat, "MAIL.BAT", 23, CountingRule::Plain},
    {kTextPagedSysop, "Paged sysop", board::kSysopPagedSlot, CountingRule::Plain},
    {kTextRip, "RIP", board::kRipSlot, CountingRule::Plain},
    {kTextAnsi, "ANSI", board::kAnsiSlot, CountingRule::Plain},
    {kTextNone, "NONE", board::kAnsiSlot, CountingRule::Plain},
    {kTextMnpNo, "MNP:NO", board::kNoErrorCorrectionSlot, CountingRule::Plain},
    {kTextMnpYes, "MNP:YES", board::kErrorCorrectionSlot, CountingRule::Plain},
    {kTextSun, "Sun", board::kFirstWeekdaySlot, CountingRule::Plain},
    {kTextMon, "Mon", board::kFirstWeekdaySlot + 1, CountingRule::Plain},
    {kTextTue, "Tue", board::kFirstWeekdaySlot + 2, CountingRule::Plain},
    {kTextWed, "Wed", board::kFirstWeekdaySlot + 3, CountingRule::Plain},
    {kTextThu, "Thu", board::kFirstWeekdaySlot + 4, CountingRule::Plain},
    {kTextFri, "Fri", board::kFirstWeekdaySlot + 5, CountingRule::Plain},
    {kTextSat, "Sat", board::kLastWeekdaySlot, CountingRule::Plain},
    {kTextHourMark, "] -", board::kFirstHourSlot, CountingRule::Hour},
    {kTextWith, "with", board::kHoursOnLineSlot, CountingRule::MinutesEnd},
};

static_assert(std::size(kCountedTexts) == kCountedTextCount,
              "every counted text has its CountedText, in the table's order");

constexpr bool rowsInOrder() {
  for (int row = 0; row < kCountedTextCount; ++row) {
    if (kCountedTexts[row].id != row) return false;
  }
  return true;
}
static_assert(rowsInOrder(), "a row stands where its CountedText says");

// The slots a text may count into: the scan's own, below board::kFirstSpareSlot,
// and the spare ones up to board::kLastSpareSlot; never board::kCallsSlot, which
// the run fills with the call total after the scan. A slot outside the table
// would be written into whatever lies beside its arrays.
constexpr bool slotsInTable() {
  for (const CountedTextRule& row : kCountedTexts) {
    if (row.slot < 1 || row.slot > board::kLastSpareSlot) return false;
  }
  return true;
}
static_assert(slotsInTable(), "a counted text's slot lies in 1 to board::kSlotCount");

constexpr bool callTotalNeverCounted() {
  for (const CountedTextRule& row : kCountedTexts) {
    if (row.slot == board::kCallsSlot) return false;
  }
  return true;
}
static_assert(callTotalNeverCounted(),
              "board::kCallsSlot holds the call total: a counted text takes a spare slot "
              "(board::kFirstSpareSlot to board::kLastSpareSlot) instead");

constexpr std::string_view countedText(CountedText text) { return kCountedTexts[text].text; }

// Whether a text is that of a keyword test: all but the end of the minutes,
// which only says where they stand.
constexpr bool isTestText(CountedText text) {
  return kCountedTexts[text].rule != CountingRule::MinutesEnd;
}

}  // namespace scan
