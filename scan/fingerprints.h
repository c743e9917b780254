// The counted texts' fingerprints, for the matcher's searches alone.
//
// Adding a counted text. Give it a CountedText and a row in kCountedTexts
// (scan/counted_texts.h), with a slot from board::kFirstSpareSlot to
// board::kLastSpareSlot unless it adds to a slot that is already counted,
// and a row here in kFingerprints, at the same place in the table. Its
// fingerprint is any three of its characters, at a place that leaves no
// other text with the same three (in each search). Its group may be any
// but the hour mark's: below kHourMarkGroup for the AVX2 search, below
// kPortableHourMarkGroup for the 16-byte one. The groups decide only how
// often a position is a candidate and so the speed, never what is counted:
// a group whose other texts share characters with the new one at their
// places lets fewer ordinary characters through. Time it with bench/run.
// The hash multipliers are searched for by the compiler; if none is found,
// move a fingerprint. Every rule here is checked when the matcher is
// compiled: a slip fails the build with a message that names it.
//
// Implementation details. Every counted text has a three-character
// fingerprint, a run of three characters taken from somewhere inside it, and
// belongs to a group of texts. A block search marks every position where the
// three characters there could be a fingerprint of some group; a candidate's
// three characters are then looked up in a perfect hash of the fingerprints,
// which are all different, and the text found there is compared whole,
// without a branch. There are two block searches, each with fingerprints and
// groups of its own, and "] -" is a group of its own in both: its three
// characters are one at each place, so that group's test is exact.
// - With AVX2, 64 positions per step: for each of the three characters, two
//   16-entry tables indexed by its low and its high four bits give the groups
//   whose fingerprint has a character with those bits at that place, and a
//   position is a candidate when some group survives all six lookups. The
//   search one position at a time, the tests' reference, looks the same
//   groups up by the whole character.
// - On every processor, in 16-byte vectors: SSE2, all that x86-64 promises,
//   has no table lookup by the bytes of a vector, so a group's test at a
//   place is one AND and one comparison: the character must have the bits
//   that all the group's fingerprint characters at that place share; or one
//   comparison: it must be no less than the least of them. A group may test
//   only one or two of its three places.
// Both were chosen on generated logs. With AVX2 ordinary log text rarely
// passes the filter: nearly every candidate is a real occurrence. The
// 16-byte search is cheaper with fewer tests that let through about two
// candidates more a line: each test costs as much as the lookups of AVX2
// do for 32 positions, and the candidates whose three characters are no
// fingerprint at all are sifted out by the hash's key alone before the
// whole check. Its groups were chosen by timing the searches of many.
//
// Everything here is derived from kCountedTexts and checked against it when
// it is compiled: a text added to that table without a fingerprint here, or
// with a rule the matcher has no code for, fails the build.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string_view>

#include "board/slots.h"
#include "scan/counted_texts.h"

namespace scan::detail {

// Keys and whole-text comparisons read several characters as one word.
static_assert(std::endian::native == std::endian::little, "words are read first character lowest");

// Each line's texts, found or known, are one bit each of a 64-bit set.
static_assert(kCountedTextCount <= std::numeric_limits<std::uint64_t>::digits,
              "more counted texts than a line's set of texts has bits");

// "] -" has a group of its own in both searches. Its three characters are one
// at each place, so the group's test passes exactly where "] -" stands: the
// search finds the hour mark, in nearly every line, without a check.
inline constexpr int kHourMarkGroup = 7;
inline constexpr int kPortableHourMarkGroup = 5;

// Where in a counted text its three-character fingerprint starts, and its
// group: the matcher's own choice, one row per row of kCountedTexts.
struct Fingerprint {
  CountedText text;
  int place;  // for the AVX2 search and its one-position reference
  int group;
  int portablePlace;  // for the 16-byte search
  int portableGroup;
};

inline constexpr Fingerprint kFingerprints[] = {
    {kTextLogged, 4, 1, 0, 2},
    {kTextUserAdded, 0, 2, 1, 0},
    {kTextDrop, 1, 4, 1, 1},
    {kTextNoActivity, 7, 3, 0, 2},
    {kTextUpload, 1, 0, 2, 2},
    {kTextExpire, 0, 5, 0, 4},
    {kTextDownloaded, 1, 4, 1, 3},
    {kTextDoor, 1, 4, 0, 2},
    {kText300Bps, 0, 6, 0, 1},
    {kText1200Bps, 0, 6, 0, 1},
    {kText2400Bps, 0, 4, 0, 1},
    {kText9600Bps, 0, 4, 1, 1},
    {kText14400Bps, 0, 0, 1, 1},
    {kText19200Bps, 1, 6, 2, 1},
    {kText28800Bps, 1, 4, 0, 1},
    {kTextBulletin, 0, 3, 0, 3},
    {kTextNewsletter, 1, 1, 2, 3},
    {kTextOffNormally, 0, 1, 4, 2},
    {kTextMessageLeft, 1, 1, 3, 0},
    {kTextPhoneNumberError, 0, 5, 7, 0},
    {kTextBadNames, 1, 0, 2, 2},
    {kTextQues, 1, 1, 1, 0},
    {kTextCompleted, 0, 6, 2, 3},
    {kTextWrongPassword, 0, 3, 10, 0},
    {kTextMailBat, 5, 3, 3, 2},
    {kTextPagedSysop, 0, 5, 8, 0},
    {kTextRip, 0, 3, 0, 1},
    {kTextAnsi, 1, 2, 1, 2},
    {kTextNone, 0, 0, 0, 2},
    {kTextMnpNo, 2, 2, 2, 3},
    {kTextMnpYes, 2, 2, 4, 0},
    {kTextSun, 0, 5, 0, 3},
    {kTextMon, 0, 5, 0, 4},
    {kTextTue, 0, 5, 0, 4},
    {kTextWed, 0, 5, 0, 0},
    {kTextThu, 0, 5, 0, 4},
    {kTextFri, 0, 3, 0, 2},
    {kTextSat, 0, 5, 0, 0},
    {kTextHourMark, 0, kHourMarkGroup, 0, kPortableHourMarkGroup},
    {kTextWith, 0, 0, 0, 0},  // fingerprint at 0: recordFirstWith relies on it
};

constexpr bool everyTextHasItsFingerprint() {
  if (std::size(kFingerprints) != kCountedTextCount) return false;
  for (int text = 0; text < kCountedTextCount; ++text) {
    const Fingerprint& fingerprint = kFingerprints[text];
    if (fingerprint.text != text || fingerprint.place < 0 ||
        fingerprint.place + 3 > static_cast<int>(kCountedTexts[text].text.size()) ||
        fingerprint.group < 0 || fingerprint.group > kHourMarkGroup ||
        fingerprint.portablePlace < 0 ||
        fingerprint.portablePlace + 3 > static_cast<int>(kCountedTexts[text].text.size()) ||
        fingerprint.portableGroup < 0 || fingerprint.portableGroup > kPortableHourMarkGroup) {
      return false;
    }
  }
  return true;
}
static_assert(everyTextHasItsFingerprint(),
              "each counted text needs a fingerprint of three of its characters, in table order");

// The rules other than a plain 1 are the matcher's own code, written for
// these texts and slots.
constexpr bool specialRulesAreTheKnownOnes() {
  constexpr CountedTextRule kKnown[] = {
      {kTextLogged, {}, board::kHoursOnLineSlot, CountingRule::Minutes},
      {kTextWith, {}, board::kHoursOnLineSlot, CountingRule::MinutesEnd},
      {kTextQues, {}, board::kQuestionnaireSlot, CountingRule::Questionnaire},
      {kTextCompleted, {}, board::kQuestionnaireSlot, CountingRule::Completion},
      {kTextHourMark, {}, board::kFirstHourSlot, CountingRule::Hour},
  };
  std::size_t special = 0;
  for (const CountedTextRule& row : kCountedTexts) {
    if (row.rule == CountingRule::Plain) continue;
    ++special;
    bool known = false;
    for (const CountedTextRule& rule : kKnown) {
      known |= rule.id == row.id && rule.slot == row.slot && rule.rule == row.rule;
    }
    if (!known) return false;
  }
  return special == std::size(kKnown);
}
static_assert(specialRulesAreTheKnownOnes(),
              "a rule other than a plain 1 needs the matcher's code for it");

struct TextRule {
  std::string_view text;
  int slot;  // the slot that the text's test adds 1 to, 0 for the special rules
  // Where in the text the three-character fingerprint starts, and its group:
  // for the AVX2 search (and its one-position reference), and for the
  // 16-byte search.
  int fingerprint;
  int group;
  int portableFingerprint;
  int portableGroup;
};

// In CountedText order: the table's texts, and slots only for the plain 1s.
inline constexpr std::array<TextRule, kCountedTextCount> kRules = [] {
  std::array<TextRule, kCountedTextCount> rules{};
  for (int text = 0; text < kCountedTextCount; ++text) {
    const CountedTextRule& row = kCountedTexts[text];
    rules[text] = {row.text,
                   row.rule == CountingRule::Plain ? row.slot : 0,
                   kFingerprints[text].place,
                   kFingerprints[text].group,
                   kFingerprints[text].portablePlace,
                   kFingerprints[text].portableGroup};
  }
  return rules;
}();

inline constexpr int kLongestText = [] {
  std::size_t longest = 0;
  for (const TextRule& rule : kRules) longest = std::max(longest, rule.text.size());
  return static_cast<int>(longest);
}();

// A hash slot holds its text as kComparedWords words of 8 characters, the
// whole-text comparison of the candidate check.
inline constexpr int kComparedWords = 3;
inline constexpr int kComparedLength = 8 * kComparedWords;
static_assert(kLongestText <= kComparedLength,
              "a counted text is longer than a hash slot's words (kComparedLength characters)");

constexpr std::uint32_t fingerprintKey(std::string_view text, int offset) {
  return std::uint32_t{static_cast<unsigned char>(text[offset])} |
         std::uint32_t{static_cast<unsigned char>(text[offset + 1])} << 8 |
         std::uint32_t{static_cast<unsigned char>(text[offset + 2])} << 16;
}

// The search tables: per fingerprint place, the groups by low and by high
// four bits of the character (the vector form) and by the whole character.
struct FilterTables {
  std::array<std::array<std::uint8_t, 16>, 3> low{};
  std::array<std::array<std::uint8_t, 16>, 3> high{};
  std::array<std::array<std::uint8_t, 256>, 3> byCharacter{};
};

constexpr FilterTables makeFilterTables() {
  FilterTables tables;
  for (const TextRule& rule : kRules) {
    for (int place = 0; place < 3; ++place) {
      auto c = static_cast<unsigned char>(rule.text[rule.fingerprint + place]);
      auto bit = static_cast<std::uint8_t>(1u << rule.group);
      tables.low[place][c & 15] |= bit;
      tables.high[place][c >> 4] |= bit;
    }
  }
  // The vector form tests low and high bits apart, so it lets through every
  // combination of them within a group; the character form is made to let
  // through the same, so that both searches mark the same positions.
  for (int place = 0; place < 3; ++place) {
    for (int c = 0; c < 256; ++c) {
      tables.byCharacter[place][c] = tables.low[place][c & 15] & tables.high[place][c >> 4];
    }
  }
  return tables;
}

inline constexpr FilterTables kFilter = makeFilterTables();

constexpr bool textsAreAscii() {
  for (const TextRule& rule : kRules) {
    for (char c : rule.text) {
      if (static_cast<unsigned char>(c) >= 128) return false;
    }
  }
  return true;
}
static_assert(textsAreAscii(), "the AVX2 search takes a character of 128 or more for none");

constexpr bool textsHoldNoZero() {
  for (const TextRule& rule : kRules) {
    if (rule.text.find('\0') != std::string_view::npos) return false;
  }
  return true;
}
static_assert(textsHoldNoZero(), "a character 0 closes a line in the batch");

// The 16-byte search's tests: per group and place, the bits that the
// characters there must have (mask) and their values, or the least of the
// group's characters there (floor), which costs one comparison instead of
// an AND and a comparison and can be the sharper test. A group tests the
// places in its entry of kPortablePlaces (bit 0 for the first character),
// those in kPortableFloorPlaces by their floor; an untested place has the
// mask 0 and the floor 0.
inline constexpr int kPortableGroups = 6;
inline constexpr std::array<std::uint8_t, kPortableGroups> kPortablePlaces = {0b011, 0b101, 0b011,
                                                                              0b110, 0b001, 0b111};
inline constexpr std::array<std::uint8_t, kPortableGroups> kPortableFloorPlaces = {
    0b000, 0b000, 0b000, 0b000, 0b010, 0b000};

struct PlaceTest {
  std::uint8_t mask = 0;
  std::uint8_t value = 0;
  std::uint8_t floor = 0;  // passes characters from floor to 127
};

using PlaceTests = std::array<std::array<PlaceTest, 3>, kPortableGroups>;

constexpr PlaceTests makePlaceTests() {
  // Per group and place, the bits set in every fingerprint character there
  // and those set in any, and the least character.
  std::array<std::array<std::uint8_t, 3>, kPortableGroups> inAll{};
  std::array<std::array<std::uint8_t, 3>, kPortableGroups> inAny{};
  std::array<std::array<std::uint8_t, 3>, kPortableGroups> least{};
  for (auto& places : inAll) places.fill(0xFF);
  for (auto& places : least) places.fill(0xFF);
  for (const TextRule& rule : kRules) {
    for (int place = 0; place < 3; ++place) {
      auto c = static_cast<std::uint8_t>(rule.text[rule.portableFingerprint + place]);
      inAll[rule.portableGroup][place] &= c;
      inAny[rule.portableGroup][place] |= c;
      least[rule.portableGroup][place] = std::min(least[rule.portableGroup][place], c);
    }
  }
  PlaceTests tests{};
  for (int group = 0; group < kPortableGroups; ++group) {
    for (int place = 0; place < 3; ++place) {
      if ((kPortableFloorPlaces[group] >> place) & 1) {
        tests[group][place].floor = least[group][place];
        continue;
      }
      if (((kPortablePlaces[group] >> place) & 1) == 0) continue;
      // The bits on which the group's characters agree.
      auto mask = static_cast<std::uint8_t>(~(inAll[group][place] ^ inAny[group][place]));
      tests[group][place] = {mask, static_cast<std::uint8_t>(inAll[group][place] & mask)};
    }
  }
  return tests;
}

inline constexpr PlaceTests kPlaceTests = makePlaceTests();

constexpr bool portableHourMarkIsExact() {
  for (int text = 0; text < kCountedTextCount; ++text) {
    if ((kRules[text].portableGroup == kPortableHourMarkGroup) != (text == kTextHourMark)) {
      return false;
    }
  }
  for (const PlaceTest& test : kPlaceTests[kPortableHourMarkGroup]) {
    if (test.mask != 0xFF) return false;
  }
  return kRules[kTextHourMark].portableFingerprint == 0;
}
static_assert(portableHourMarkIsExact(), "the 16-byte search's hour mark test must be exact");

constexpr bool everyPortableGroupTests() {
  for (int group = 0; group < kPortableGroups; ++group) {
    if ((kPortablePlaces[group] & kPortableFloorPlaces[group]) != 0) return false;
    bool tests = false;
    for (const PlaceTest& test : kPlaceTests[group]) {
      tests = tests || test.mask != 0 || test.floor != 0;
    }
    if (!tests) return false;
  }
  return true;
}
static_assert(everyPortableGroupTests(),
              "a group of the 16-byte search would pass everything, or tests a place twice");

// A perfect hash of a search's fingerprints, which are all different: each
// slot holds one fingerprint and, as words and masks, the text that it
// belongs to, so that a candidate is checked in a few word operations without
// a branch (the zeros before the batch and the room after it make the
// over-long reads safe). Empty slots hold a key no three characters can have.
inline constexpr int kHashBits = 7;
inline constexpr std::uint32_t kNoKey = 0xFFFFFFFFu;
// The vector searches compare a candidate's text in a window of
// kWindowLength characters (one AVX2 vector, two 16-byte ones, a bit each in
// HashSlot::byteMask) that starts kWindowBefore characters before the
// candidate, whatever the fingerprint's place in the text: the window's
// address needs nothing from the slot.
inline constexpr int kWindowLength = 32;
inline constexpr int kWindowBefore = 12;

struct alignas(64) HashSlot {
  std::uint32_t key = kNoKey;
  std::uint8_t text = 0;
  std::uint8_t countSlot = 0;  // 0 for the texts with rules of their own
  std::uint8_t fingerprint = 0;
  std::uint32_t byteMask = 0;  // the text's places in the comparison window
  std::array<std::uint64_t, kComparedWords> word{};
  std::array<std::uint64_t, kComparedWords> mask{};
};

struct FingerprintHash {
  std::uint32_t multiplier = 0;
  std::array<HashSlot, 1 << kHashBits> slots{};
  // The slots' keys again, side by side, for the sifting of candidates.
  std::array<std::uint32_t, 1 << kHashBits> keys{};
};

constexpr std::uint32_t hashSlot(std::uint32_t key, std::uint32_t multiplier) {
  return (key * multiplier) >> (32 - kHashBits);
}

// Which of the searches' fingerprints: TextRule::fingerprint or
// TextRule::portableFingerprint.
using FingerprintPlace = int TextRule::*;

// Each search's multiplier is the first odd one from kFirstMultiplier (2 to
// the 32 over the golden ratio) on that puts no two of its fingerprints in
// one slot; the compiler tries at most kMultiplierTries of them. A clash
// ends a try within a few fingerprints, so that even all the tries stay
// inside the steps a compiler allows one constant evaluation (Clang's
// -fconstexpr-steps, 1,048,576 unless raised): the 2,300 tries of today's
// AVX2 fingerprints take about 290,000.
inline constexpr std::uint32_t kFirstMultiplier = 0x9E3779B1u;
inline constexpr int kMultiplierTries = 4096;

constexpr std::uint32_t findHashMultiplier(FingerprintPlace place) {
  // Plain arrays: each std::array access is a call, and a call costs the
  // constant evaluation steps that the tries need.
  std::uint32_t keys[kCountedTextCount] = {};
  for (int text = 0; text < kCountedTextCount; ++text) {
    keys[text] = fingerprintKey(kRules[text].text, kRules[text].*place);
  }
  constexpr int kWordBits = std::numeric_limits<std::uint64_t>::digits;
  static_assert((1 << kHashBits) % kWordBits == 0);
  for (int tried = 0; tried < kMultiplierTries; ++tried) {
    const std::uint32_t multiplier = kFirstMultiplier + 2u * static_cast<std::uint32_t>(tried);
    std::uint64_t taken[(1 << kHashBits) / kWordBits] = {};
    int placed = 0;
    while (placed < kCountedTextCount) {
      const std::uint32_t slot = hashSlot(keys[placed], multiplier);
      const std::uint64_t bit = std::uint64_t{1} << (slot % kWordBits);
      if (taken[slot / kWordBits] & bit) break;
      taken[slot / kWordBits] |= bit;
      ++placed;
    }
    if (placed == kCountedTextCount) return multiplier;
  }
  return 0;
}

inline constexpr std::uint32_t kHashMultiplier = findHashMultiplier(&TextRule::fingerprint);
inline constexpr std::uint32_t kPortableHashMultiplier =
    findHashMultiplier(&TextRule::portableFingerprint);
static_assert(kHashMultiplier != 0 && kPortableHashMultiplier != 0,
              "no multiplier of those tried (kMultiplierTries) gives each fingerprint a hash slot "
              "of its own: move a fingerprint to another place in its text");

constexpr bool hashWithoutClash(std::uint32_t multiplier, FingerprintPlace place) {
  std::array<bool, 1 << kHashBits> taken{};
  for (const TextRule& rule : kRules) {
    std::uint32_t slot = hashSlot(fingerprintKey(rule.text, rule.*place), multiplier);
    if (taken[slot]) return false;
    taken[slot] = true;
  }
  return true;
}
static_assert(hashWithoutClash(kHashMultiplier, &TextRule::fingerprint),
              "two fingerprints share a hash slot");
static_assert(hashWithoutClash(kPortableHashMultiplier, &TextRule::portableFingerprint),
              "two fingerprints of the 16-byte search share a hash slot");

constexpr FingerprintHash makeFingerprintHash(std::uint32_t multiplier, FingerprintPlace place) {
  FingerprintHash hash;
  hash.multiplier = multiplier;
  for (int text = 0; text < kCountedTextCount; ++text) {
    const TextRule& rule = kRules[text];
    std::uint32_t key = fingerprintKey(rule.text, rule.*place);
    HashSlot& slot = hash.slots[hashSlot(key, hash.multiplier)];
    slot.key = key;
    slot.text = static_cast<std::uint8_t>(text);
    slot.countSlot = static_cast<std::uint8_t>(rule.slot);
    slot.fingerprint = static_cast<std::uint8_t>(rule.*place);
    for (std::size_t i = 0; i < rule.text.size(); ++i) {
      slot.word[i / 8] |= std::uint64_t{static_cast<unsigned char>(rule.text[i])} << (8 * (i % 8));
      slot.mask[i / 8] |= std::uint64_t{0xFF} << (8 * (i % 8));
    }
    slot.byteMask = static_cast<std::uint32_t>(((std::uint64_t{1} << rule.text.size()) - 1)
                                               << (kWindowBefore - rule.*place));
  }
  // An empty slot's window asks for a character 0 at the candidate, which a
  // stretch never holds: only the fingerprints' slots can match.
  for (HashSlot& slot : hash.slots) {
    if (slot.key == kNoKey) slot.byteMask = std::uint32_t{1} << kWindowBefore;
  }
  for (std::size_t slot = 0; slot < hash.keys.size(); ++slot)
    hash.keys[slot] = hash.slots[slot].key;
  return hash;
}

// The same texts in their comparison windows, for a comparison in one or
// two vector steps; apart from the slots, as only the vector searches need
// them, but as far apart, so that one scaled index finds both.
struct alignas(64) TextWindow {
  std::array<unsigned char, kWindowLength> bytes{};
};

using TextWindows = std::array<TextWindow, 1 << kHashBits>;

constexpr TextWindows makeTextWindows(const FingerprintHash& hash) {
  TextWindows windows{};
  for (std::size_t slot = 0; slot < windows.size(); ++slot) {
    if (hash.slots[slot].key == kNoKey) continue;
    std::string_view text = kRules[hash.slots[slot].text].text;
    std::size_t start = kWindowBefore - hash.slots[slot].fingerprint;
    for (std::size_t i = 0; i < text.size(); ++i) {
      windows[slot].bytes[start + i] = static_cast<unsigned char>(text[i]);
    }
  }
  return windows;
}

constexpr bool fingerprintsDiffer(FingerprintPlace place) {
  for (int a = 0; a < kCountedTextCount; ++a) {
    for (int b = a + 1; b < kCountedTextCount; ++b) {
      if (fingerprintKey(kRules[a].text, kRules[a].*place) ==
          fingerprintKey(kRules[b].text, kRules[b].*place)) {
        return false;
      }
    }
  }
  return true;
}
static_assert(fingerprintsDiffer(&TextRule::fingerprint) &&
                  fingerprintsDiffer(&TextRule::portableFingerprint),
              "two texts share a fingerprint: the hash needs one per text");

inline constexpr FingerprintHash kHash =
    makeFingerprintHash(kHashMultiplier, &TextRule::fingerprint);
inline constexpr TextWindows kTextWindows = makeTextWindows(kHash);
inline constexpr FingerprintHash kPortableHash =
    makeFingerprintHash(kPortableHashMultiplier, &TextRule::portableFingerprint);
inline constexpr TextWindows kPortableTextWindows = makeTextWindows(kPortableHash);

constexpr bool hourMarkHasItsGroupAlone() {
  for (int text = 0; text < kCountedTextCount; ++text) {
    if ((kRules[text].group == kHourMarkGroup) != (text == kTextHourMark)) return false;
  }
  return kRules[kTextHourMark].text.size() == 3 && kRules[kTextHourMark].fingerprint == 0;
}
static_assert(hourMarkHasItsGroupAlone(), "the hour mark's group bit must be an exact test");
constexpr bool textsFitTheirWindows(FingerprintPlace place) {
  for (const TextRule& rule : kRules) {
    if (rule.*place > kWindowBefore ||
        kWindowBefore - rule.*place + static_cast<int>(rule.text.size()) > kWindowLength) {
      return false;
    }
  }
  return true;
}
static_assert(textsFitTheirWindows(&TextRule::fingerprint) &&
                  textsFitTheirWindows(&TextRule::portableFingerprint),
              "a text must fit the comparison window around its fingerprint");
static_assert(kRules[kTextWith].fingerprint == 0 && kRules[kTextWith].portableFingerprint == 0,
              "recordFirstWith takes a candidate of \"with\" for its start");

}  // namespace scan::detail
