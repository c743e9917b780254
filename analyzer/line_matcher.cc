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
//   that all the group's fingerprint characters at that place share. A group
//   may test only one or two of its three places.
// Both were chosen on generated logs. With AVX2 ordinary log text rarely
// passes the filter: nearly every candidate is a real occurrence. The
// 16-byte search is cheaper with fewer tests that let through about two
// candidates more a line: each test costs as much as the lookups of AVX2
// do for 32 positions, and the candidates whose three characters are no
// fingerprint at all are sifted out by the hash's key alone before the
// whole check. Its groups were chosen by timing the searches of many.
//
// A text counts once per line, so each line keeps the set of texts in it; a
// text new to its line gives its slot a 1, which waits with the others as a
// pending count until the end: every slot but 22 only ever grows by 1, and
// addOneRepeatedly gives the float that adding 1 line by line gives. The
// rules that need more than one text or the line's own characters (minutes,
// hour, "QUES" with "completed") are applied line by line once the texts are
// found; the minutes, the one rule whose order matters, in line order.
//
// Most lines are searched where they lie in the reader's buffer, a stretch
// at a time: the same pass finds their line ends, and "] -" right after the
// hour, in nearly every line, is counted from the mark alone. Lines that do
// not lie whole in the buffer are gathered into a batch, each closed by a
// character 0, and searched there. Both block searches go through the same
// passes (the kernels below give each pass its few vector steps).
#include "analyzer/line_matcher.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>

#include "analyzer/byte_vectors.h"
#include "board/slots.h"
#include "textio/extended.h"
#include "textio/float_store.h"
#include "textio/number_reading.h"
#include "textio/text_reader.h"

#if (defined(__x86_64__) || defined(__i386__)) && !defined(LOGTALLY_NO_AVX2)
#include <immintrin.h>
#define LOGTALLY_HAVE_AVX2_KERNEL 1
#endif

namespace analyzer {
namespace {

using textio::Extended;

// Keys and whole-text comparisons read several characters as one word.
static_assert(std::endian::native == std::endian::little, "words are read first character lowest");

// "] -" has a group of its own in both searches. Its three characters are one
// at each place, so the group's test passes exactly where "] -" stands: the
// search finds the hour mark, in nearly every line, without a check.
constexpr int kHourMarkGroup = 7;
constexpr int kPortableHourMarkGroup = 5;

// Where in a counted text its three-character fingerprint starts, and its
// group: the matcher's own choice, one row per row of kCountedTexts.
struct Fingerprint {
  CountedText text;
  int place;  // for the AVX2 search and its one-position reference
  int group;
  int portablePlace;  // for the 16-byte search
  int portableGroup;
};

constexpr Fingerprint kFingerprints[] = {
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
constexpr std::array<TextRule, kCountedTextCount> kRules = [] {
  std::array<TextRule, kCountedTextCount> rules{};
  for (int text = 0; text < kCountedTextCount; ++text) {
    const CountedTextRule& row = kCountedTexts[text];
    rules[text] = {row.text, row.rule == CountingRule::Plain ? row.slot : 0,
                   kFingerprints[text].place, kFingerprints[text].group,
                   kFingerprints[text].portablePlace, kFingerprints[text].portableGroup};
  }
  return rules;
}();

constexpr int kLongestText = [] {
  std::size_t longest = 0;
  for (const TextRule& rule : kRules) longest = std::max(longest, rule.text.size());
  return static_cast<int>(longest);
}();
// A text that ends in a part may begin up to 17 characters into what the
// part before left, and a "with" found there needs the three before it.
static_assert(LineMatcher::kKeep >= kLongestText - 1 && LineMatcher::kKeep >= 3 + 3,
              "a long line keeps too little of one part to see a text split between parts");
static_assert(LineMatcher::kFront >= kLongestText, "the comparison reads before the batch");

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

constexpr FilterTables kFilter = makeFilterTables();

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
// characters there must have (mask) and their values. A group tests the
// places in its entry of kPortablePlaces (bit 0 for the first character);
// an untested place has the mask 0.
constexpr int kPortableGroups = 6;
constexpr std::array<std::uint8_t, kPortableGroups> kPortablePlaces = {
    0b011, 0b101, 0b011, 0b110, 0b011, 0b111};

struct PlaceTest {
  std::uint8_t mask = 0;
  std::uint8_t value = 0;
};

using PlaceTests = std::array<std::array<PlaceTest, 3>, kPortableGroups>;

constexpr PlaceTests makePlaceTests() {
  // Per group and place, the bits set in every fingerprint character there
  // and those set in any.
  std::array<std::array<std::uint8_t, 3>, kPortableGroups> inAll{};
  std::array<std::array<std::uint8_t, 3>, kPortableGroups> inAny{};
  for (auto& places : inAll) places.fill(0xFF);
  for (const TextRule& rule : kRules) {
    for (int place = 0; place < 3; ++place) {
      auto c = static_cast<std::uint8_t>(rule.text[rule.portableFingerprint + place]);
      inAll[rule.portableGroup][place] &= c;
      inAny[rule.portableGroup][place] |= c;
    }
  }
  PlaceTests tests{};
  for (int group = 0; group < kPortableGroups; ++group) {
    for (int place = 0; place < 3; ++place) {
      if (((kPortablePlaces[group] >> place) & 1) == 0) continue;
      // The bits on which the group's characters agree.
      auto mask = static_cast<std::uint8_t>(~(inAll[group][place] ^ inAny[group][place]));
      tests[group][place] = {mask, static_cast<std::uint8_t>(inAll[group][place] & mask)};
    }
  }
  return tests;
}

constexpr PlaceTests kPlaceTests = makePlaceTests();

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
    bool tests = false;
    for (const PlaceTest& test : kPlaceTests[group]) tests = tests || test.mask != 0;
    if (!tests) return false;
  }
  return true;
}
static_assert(everyPortableGroupTests(), "a group of the 16-byte search would pass everything");

// A perfect hash of a search's fingerprints, which are all different: each
// slot holds one fingerprint and, as words and masks, the text that it
// belongs to, so that a candidate is checked in a few word operations without
// a branch (the zeros before the batch and the room after it make the
// over-long reads safe). Empty slots hold a key no three characters can have.
constexpr int kHashBits = 7;
constexpr std::uint32_t kNoKey = 0xFFFFFFFFu;
// The vector searches compare a candidate's text in a 32-character window
// that starts this many characters before the candidate, whatever the
// fingerprint's place in the text: the window's address needs nothing from
// the slot.
constexpr int kWindowBefore = 12;

struct alignas(64) HashSlot {
  std::uint32_t key = kNoKey;
  std::uint8_t text = 0;
  std::uint8_t countSlot = 0;  // 0 for the texts with rules of their own
  std::uint8_t fingerprint = 0;
  std::uint32_t byteMask = 0;  // the text's places in the comparison window
  std::array<std::uint64_t, 3> word{};
  std::array<std::uint64_t, 3> mask{};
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

// For each search, the first odd multiplier from 0x9E3779B1 on that puts no
// two of its fingerprints in one slot, found by trying them in turn; a change
// of the fingerprints calls for a new one (hashWithoutClash says whether it
// still holds).
constexpr std::uint32_t kHashMultiplier = 0x9E378BA7u;
constexpr std::uint32_t kPortableHashMultiplier = 0x9E377B21u;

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
  for (std::size_t slot = 0; slot < hash.keys.size(); ++slot) hash.keys[slot] = hash.slots[slot].key;
  return hash;
}

// The same texts in their comparison windows, for a comparison in one or
// two vector steps; apart from the slots, as only the vector searches need
// them, but as far apart, so that one scaled index finds both.
struct alignas(64) TextWindow {
  std::array<unsigned char, 32> bytes{};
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

constexpr FingerprintHash kHash = makeFingerprintHash(kHashMultiplier, &TextRule::fingerprint);
constexpr TextWindows kTextWindows = makeTextWindows(kHash);
constexpr FingerprintHash kPortableHash =
    makeFingerprintHash(kPortableHashMultiplier, &TextRule::portableFingerprint);
constexpr TextWindows kPortableTextWindows = makeTextWindows(kPortableHash);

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
        kWindowBefore - rule.*place + static_cast<int>(rule.text.size()) > 32) {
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

static_assert(LineMatcher::kSlack >= 24 + 34, "the comparison and block reads need more slack");

std::uint64_t loadWord(const unsigned char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

std::uint32_t loadKey(const unsigned char* at) {
  std::uint32_t word;
  std::memcpy(&word, at, sizeof word);
  return word & 0xFFFFFFu;  // first character lowest
}

// Positions in the batch count from its first character; the front zeros
// stand at -kFront to -1.
unsigned char* batchData(LineMatcher& matcher) { return matcher.buffer + LineMatcher::kFront; }

constexpr std::uint64_t bit(int text) { return std::uint64_t{1} << text; }

// Candidate positions of a batch, gathered a few blocks at a time.
struct Candidates {
  static constexpr int kCapacity = 256;
  int count = 0;
  std::array<std::int32_t, kCapacity + 32> position{};
};

// Where a line's first "with" begins (its fingerprint is its start), and the
// three characters before it. Rare, and kept out of the candidate loop.
[[gnu::noinline]] void recordFirstWith(LineMatcher& matcher, const unsigned char* data, int begin,
                                       int line) {
  std::uint64_t withPosition = static_cast<std::uint64_t>(begin - matcher.lineBegin[line]) + 1;
  matcher.withPosition[line] = withPosition;
  if (withPosition >= 4) std::memcpy(matcher.beforeWith[line].data(), data + begin - 3, 3);
}

// The operations on the searches' masks of 32 and 64 positions: the lowest
// mark's place, the marks without it, their number, and the marks below a
// place (at most the width).
#ifdef LOGTALLY_HAVE_AVX2_KERNEL
#define LOGTALLY_AVX2_TARGET gnu::target("avx2,bmi,bmi2,popcnt")

// With AVX2 come BMI1, BMI2 and POPCNT; the lowest mark of none is the width.
struct Avx2Bits {
  static constexpr bool kCountsInOneStep = true;
  [[LOGTALLY_AVX2_TARGET]] static int lowestMark(std::uint32_t marks) {
    return static_cast<int>(_tzcnt_u32(marks));
  }
  [[LOGTALLY_AVX2_TARGET]] static int lowestMark(std::uint64_t marks) {
    return static_cast<int>(_tzcnt_u64(marks));
  }
  [[LOGTALLY_AVX2_TARGET]] static std::uint32_t withoutLowest(std::uint32_t marks) {
    return _blsr_u32(marks);
  }
  [[LOGTALLY_AVX2_TARGET]] static std::uint64_t withoutLowest(std::uint64_t marks) {
    return _blsr_u64(marks);
  }
  [[LOGTALLY_AVX2_TARGET]] static int markCount(std::uint32_t marks) {
    return static_cast<int>(_mm_popcnt_u32(marks));
  }
  [[LOGTALLY_AVX2_TARGET]] static int markCount(std::uint64_t marks) {
    return static_cast<int>(_mm_popcnt_u64(marks));
  }
  [[LOGTALLY_AVX2_TARGET]] static int markCount(const std::uint64_t* words, int count) {
    int total = 0;
    for (int i = 0; i < count; ++i) total += markCount(words[i]);
    return total;
  }
  [[LOGTALLY_AVX2_TARGET]] static std::uint32_t marksBelow(std::uint32_t marks, unsigned place) {
    return _bzhi_u32(marks, place);
  }
  [[LOGTALLY_AVX2_TARGET]] static std::uint64_t marksBelow(std::uint64_t marks, unsigned place) {
    return _bzhi_u64(marks, place);
  }
};
#endif

// What every processor has. Baseline x86-64 has no population count
// instruction, and the library's function costs more than counting in a
// register; the lowest mark of none is some place that none of these reads.
struct PortableBits {
#if defined(__POPCNT__) || defined(__aarch64__)
  static constexpr bool kCountsInOneStep = true;
#else
  static constexpr bool kCountsInOneStep = false;
#endif
  static int lowestMark(std::uint32_t marks) { return __builtin_ctz(marks | 0x80000000u); }
  static int lowestMark(std::uint64_t marks) {
    return __builtin_ctzll(marks | std::uint64_t{1} << 63);
  }
  static std::uint32_t withoutLowest(std::uint32_t marks) { return marks & (marks - 1); }
  static std::uint64_t withoutLowest(std::uint64_t marks) { return marks & (marks - 1); }
  static int markCount(std::uint32_t marks) { return markCount(std::uint64_t{marks}); }
  static int markCount(std::uint64_t marks) {
    if constexpr (kCountsInOneStep) {
      return __builtin_popcountll(marks);
    } else {
      marks -= (marks >> 1) & 0x5555555555555555u;
      marks = (marks & 0x3333333333333333u) + ((marks >> 2) & 0x3333333333333333u);
      marks = (marks + (marks >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
      return static_cast<int>((marks * 0x0101010101010101u) >> 56);
    }
  }
  // The marks of words [0, count).
  static int markCount(const std::uint64_t* words, int count) {
    if constexpr (kCountsInOneStep) {
      int total = 0;
      for (int i = 0; i < count; ++i) total += markCount(words[i]);
      return total;
    } else {
      return countBits(words, count);
    }
  }
  static std::uint32_t marksBelow(std::uint32_t marks, unsigned place) {
    return place < 32 ? marks & ((std::uint32_t{1} << place) - 1) : marks;
  }
  static std::uint64_t marksBelow(std::uint64_t marks, unsigned place) {
    return place < 64 ? marks & ((std::uint64_t{1} << place) - 1) : marks;
  }
};

// The texts whose fingerprints stand at the listed positions, if they are
// there whole, join the sets of their lines, and a text new to its line gives
// its slot a pending 1. The candidates come in position order, so a line's
// set is built up in a register and stored after each candidate, and the
// store is never read back within the loop. Inlined into each search, to be
// compiled with its instructions.
// The candidates' characters are at data: the batch, or the reader's buffer;
// hash holds the fingerprints of the search that found them.
template <const FingerprintHash& hash, typename Bits, typename List>
inline void checkCandidates(LineMatcher& matcher, List& list, const unsigned char* data) {
  if (list.count == 0) return;
  auto lineOf = [&matcher](int position) {
    auto at = static_cast<unsigned>(position);
    std::uint32_t before = Bits::marksBelow(matcher.blockZeros[at / 32], at % 32);
    return matcher.blockLine[at / 32] + Bits::markCount(before);
  };
  int current = lineOf(list.position[0]);
  // The first line may have had candidates in the list before this one.
  std::uint64_t set = matcher.known[current] | matcher.found[current];
  for (int i = 0; i < list.count; ++i) {
    int position = list.position[i];
    int line = lineOf(position);
    std::uint32_t key = loadKey(data + position);
    const HashSlot& slot = hash.slots[hashSlot(key, hash.multiplier)];
    // At most 17 characters before the batch: the front zeros, which never match.
    const unsigned char* at = data + position - slot.fingerprint;
    std::uint64_t difference = ((loadWord(at) ^ slot.word[0]) & slot.mask[0]) |
                               ((loadWord(at + 8) ^ slot.word[1]) & slot.mask[1]) |
                               ((loadWord(at + 16) ^ slot.word[2]) & slot.mask[2]);
    std::uint64_t hit = static_cast<std::uint64_t>(slot.key == key) & (difference == 0);
    // A mask, not a branch: whether the line goes on is as good as random.
    std::uint64_t sameLine = std::uint64_t{0} - static_cast<std::uint64_t>(line == current);
    set = (set & sameLine) | (matcher.known[line] & ~sameLine);
    current = line;
    std::uint64_t isNew = hit & ~(set >> slot.text);
    if (slot.text == kTextWith && isNew) recordFirstWith(matcher, data, position, line);
    matcher.pendingOnes[slot.countSlot] += isNew;
    set |= isNew << slot.text;
    matcher.found[line] = set;
  }
  list.count = 0;
}

// The searches go over positions [0, positions) of the batch: the batch
// length less two, as a fingerprint has three characters. This one, the
// vector searches' reference, looks at one position at a time.
void searchBatchScalar(LineMatcher& matcher, int positions) {
  const unsigned char* data = batchData(matcher);
  Candidates list;
  int line = 0;
  for (int blockStart = 0; blockStart < positions; blockStart += 32) {
    int block = blockStart / 32;
    std::uint32_t marks = 0;
    std::uint32_t zeros = 0;
    int end = std::min(32, positions - blockStart);
    for (int k = 0; k < end; ++k) {
      const unsigned char* at = data + blockStart + k;
      if (kFilter.byCharacter[0][at[0]] & kFilter.byCharacter[1][at[1]] &
          kFilter.byCharacter[2][at[2]]) {
        marks |= std::uint32_t{1} << k;
      }
      if (at[0] == 0) zeros |= std::uint32_t{1} << k;
    }
    marks &= ~matcher.skip[block];
    matcher.skip[block] = 0;
    matcher.blockZeros[block] = zeros;
    matcher.blockLine[block] = line;
    line += PortableBits::markCount(zeros);
    for (; marks != 0; marks &= marks - 1) {
      list.position[list.count++] = blockStart + __builtin_ctz(marks);
    }
    if (list.count >= Candidates::kCapacity) {
      checkCandidates<kHash, PortableBits>(matcher, list, data);
    }
  }
  checkCandidates<kHash, PortableBits>(matcher, list, data);
}

// What a kernel finds in 32 positions of the batch: where a text (or "] -")
// may start, and the characters 0 that close lines.
struct BatchMarks {
  std::uint32_t candidates;
  std::uint32_t zeros;
};

// What a kernel finds in 64 positions of a stretch.
struct BlockMarks {
  std::uint64_t candidates;  // where a text other than "] -" may start
  std::uint64_t hours;       // where "] -" starts
  std::uint64_t crs;
  std::uint64_t lfs;
  // Characters 0 and 26: a kernel may give only whether there are any, and
  // their places through stopPlaces.
  std::uint64_t stops;
};

// A kernel is the few vector steps of the passes below: the marks of a batch
// block and of a stretch block, a text compared whole, the first "with" of a
// line, and counts in 16-bit lanes, with the fingerprint hash of its search
// and the bit operations it has. Each kernel's passes are compiled with its
// instructions, everything inlined into its entry points.
#ifdef LOGTALLY_HAVE_AVX2_KERNEL
[[LOGTALLY_AVX2_TARGET, gnu::always_inline]] inline __m256i groupsAt(const unsigned char* at,
                                                                     const __m256i& low,
                                                                     const __m256i& high) {
  const __m256i lowBits = _mm256_set1_epi8(0x0F);
  __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  // The shuffle looks at the low four bits and gives 0 for a character of
  // 128 or more, which no text has: the character itself is the index.
  __m256i byLow = _mm256_shuffle_epi8(low, chars);
  __m256i byHigh =
      _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(chars, 4), lowBits));
  return _mm256_and_si256(byLow, byHigh);
}

// The positions of the 32 at which some fingerprint may start: all three of
// its characters fall in one of its group's nibble classes.
[[LOGTALLY_AVX2_TARGET, gnu::always_inline]] inline std::uint32_t fingerprintMarks(
    const unsigned char* at, const __m256i (&low)[3], const __m256i (&high)[3]) {
  __m256i groups = _mm256_and_si256(
      _mm256_and_si256(groupsAt(at, low[0], high[0]), groupsAt(at + 1, low[1], high[1])),
      groupsAt(at + 2, low[2], high[2]));
  return ~static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(groups, _mm256_setzero_si256())));
}

// The nibble tables of the three fingerprint places, in both lanes.
[[LOGTALLY_AVX2_TARGET, gnu::always_inline]] inline void loadFilter(__m256i (&low)[3],
                                                                    __m256i (&high)[3]) {
  for (int place = 0; place < 3; ++place) {
    low[place] = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFilter.low[place].data())));
    high[place] = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFilter.high[place].data())));
  }
}

[[LOGTALLY_AVX2_TARGET, gnu::always_inline]] inline std::uint64_t movemask(__m256i bytes) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

// The marks of 32 positions, in the low half of each mask.
[[LOGTALLY_AVX2_TARGET, gnu::always_inline]] inline BlockMarks markHalf(const unsigned char* at,
                                                                        const __m256i (&low)[3],
                                                                        const __m256i (&high)[3]) {
  __m256i groups = _mm256_and_si256(
      _mm256_and_si256(groupsAt(at, low[0], high[0]), groupsAt(at + 1, low[1], high[1])),
      groupsAt(at + 2, low[2], high[2]));
  __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  static_assert(kHourMarkGroup == 7, "the hour mark's group is the byte's top bit");
  const __m256i otherGroups = _mm256_set1_epi8(0x7F);
  BlockMarks marks;
  marks.hours = movemask(groups);
  // Adding 127 with saturation sets the top bit exactly where another group survived.
  marks.candidates = movemask(_mm256_adds_epu8(_mm256_and_si256(groups, otherGroups), otherGroups));
  marks.crs = movemask(_mm256_cmpeq_epi8(chars, _mm256_set1_epi8('\r')));
  marks.lfs = movemask(_mm256_cmpeq_epi8(chars, _mm256_set1_epi8('\n')));
  marks.stops = movemask(_mm256_or_si256(_mm256_cmpeq_epi8(chars, _mm256_setzero_si256()),
                                         _mm256_cmpeq_epi8(chars, _mm256_set1_epi8(26))));
  return marks;
}

[[LOGTALLY_AVX2_TARGET, gnu::always_inline]] inline __m256i placeIs(const unsigned char* at,
                                                                    char c) {
  return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
                           _mm256_set1_epi8(c));
}

// The 32-byte search.
struct Avx2Kernel : Avx2Bits {
  static constexpr const FingerprintHash& hash = kHash;
  // The candidates of 64 positions written whether or not they exist.
  static constexpr int kCandidatesAhead = 4;
  // Whether to sift the candidates before checking them: not where nearly
  // all of them are fingerprints.
  static constexpr bool kSiftsCandidates = false;
  // Whether to list a stretch's candidates after all its vector steps, in a
  // loop of their own: not where the listing fits in beside them.
  static constexpr bool kCandidatesAfter = false;
  __m256i low[3];
  __m256i high[3];

  [[LOGTALLY_AVX2_TARGET]] Avx2Kernel() { loadFilter(low, high); }

  [[LOGTALLY_AVX2_TARGET]] BatchMarks markBatch(const unsigned char* at) const {
    auto zeros = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), _mm256_setzero_si256())));
    return {fingerprintMarks(at, low, high), zeros};
  }

  [[LOGTALLY_AVX2_TARGET]] BlockMarks markBlock(const unsigned char* at) const {
    BlockMarks first = markHalf(at, low, high);
    BlockMarks second = markHalf(at + 32, low, high);
    return {first.candidates | second.candidates << 32, first.hours | second.hours << 32,
            first.crs | second.crs << 32, first.lfs | second.lfs << 32,
            first.stops | second.stops << 32};
  }

  [[LOGTALLY_AVX2_TARGET]] std::uint64_t stopPlaces(const unsigned char* at) const {
    return markBlock(at).stops;
  }

  // The places of the 32 characters at `at` equal to those of the text
  // window in hash slot `slot`.
  [[LOGTALLY_AVX2_TARGET]] std::uint32_t windowMatch(const unsigned char* at,
                                                     std::uint32_t slot) const {
    __m256i window = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    __m256i text = _mm256_load_si256(reinterpret_cast<const __m256i*>(&kTextWindows[slot]));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(window, text)));
  }

  // Where the first "with" of a line that has one begins, 32 places a step.
  [[LOGTALLY_AVX2_TARGET]] int firstWith(const unsigned char* line, int length) const {
    for (int at = 0; at < length; at += 32) {
      const unsigned char* from = line + at;
      auto starts = static_cast<std::uint32_t>(_mm256_movemask_epi8(
          _mm256_and_si256(_mm256_and_si256(placeIs(from, 'w'), placeIs(from + 1, 'i')),
                           _mm256_and_si256(placeIs(from + 2, 't'), placeIs(from + 3, 'h')))));
      if (starts != 0) return at + static_cast<int>(_tzcnt_u32(starts));
    }
    return -1;
  }

  // 32 counts of 16 bits; count(lane) adds 1 to one of them.
  struct Lanes {
    __m256i low;
    __m256i high;
    [[LOGTALLY_AVX2_TARGET]] Lanes() : low(_mm256_setzero_si256()), high(_mm256_setzero_si256()) {}
    [[LOGTALLY_AVX2_TARGET]] void count(unsigned lane) {
      const __m256i lanesLow =
          _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
      const __m256i lanesHigh =
          _mm256_setr_epi16(16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
      // Equal lanes are all ones, so subtracting counts one.
      __m256i chosen = _mm256_set1_epi16(static_cast<short>(lane));
      low = _mm256_sub_epi16(low, _mm256_cmpeq_epi16(chosen, lanesLow));
      high = _mm256_sub_epi16(high, _mm256_cmpeq_epi16(chosen, lanesHigh));
    }
    [[LOGTALLY_AVX2_TARGET]] void store(std::array<std::uint16_t, 32>& counts) const {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(counts.data()), low);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(counts.data() + 16), high);
    }
  };
};

bool haveAvx2() {
  static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                                __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  return supported;
}
#endif

// The 16-byte search, on every processor: SSE2 on x86-64, NEON on ARM64.
struct PortableKernel : PortableBits {
  static constexpr const FingerprintHash& hash = kPortableHash;
  // More than with AVX2: this search lets through more candidates, over
  // half of them no fingerprint.
  static constexpr int kCandidatesAhead = 8;
  static constexpr bool kSiftsCandidates = true;
  // The vector steps keep the processor busy: the candidates are listed
  // faster in a loop of their own, and only the line ends beside them.
  static constexpr bool kCandidatesAfter = true;

  // All ones where the place's test of the group passes the character.
  template <int group, int place>
  static Bytes16 placePasses(Bytes16 chars) {
    constexpr PlaceTest test = kPlaceTests[group][place];
    if constexpr (test.mask == 0) {
      return splat(0xFF);
    } else if constexpr (test.mask == 0xFF) {
      return equalLanes(chars, splat(test.value));
    } else {
      return equalLanes(chars & splat(test.mask), splat(test.value));
    }
  }

  // first, second and third: the characters of 16 positions, and the two
  // after each.
  template <int group>
  static Bytes16 groupPasses(Bytes16 first, Bytes16 second, Bytes16 third) {
    return placePasses<group, 0>(first) & placePasses<group, 1>(second) &
           placePasses<group, 2>(third);
  }

  template <int... groups>
  static Bytes16 someGroupPasses(std::integer_sequence<int, groups...>, Bytes16 first,
                                 Bytes16 second, Bytes16 third) {
    return (groupPasses<groups>(first, second, third) | ...);
  }

  static_assert(kPortableHourMarkGroup == kPortableGroups - 1, "the hour mark's group comes last");

  // Where a text other than "] -" may start.
  static Bytes16 textMarks(Bytes16 first, Bytes16 second, Bytes16 third) {
    return someGroupPasses(std::make_integer_sequence<int, kPortableGroups - 1>{}, first, second,
                           third);
  }

  static Bytes16 hourMarks(Bytes16 first, Bytes16 second, Bytes16 third) {
    return groupPasses<kPortableHourMarkGroup>(first, second, third);
  }

  BatchMarks markBatch(const unsigned char* at) const {
    std::array<Bytes16, 2> candidates;
    std::array<Bytes16, 2> zeros;
#pragma GCC unroll 2
    for (int half = 0; half < 2; ++half) {
      const unsigned char* from = at + 16 * half;
      Bytes16 first = loadBytes(from);
      Bytes16 second = loadBytes(from + 1);
      Bytes16 third = loadBytes(from + 2);
      candidates[half] = textMarks(first, second, third) | hourMarks(first, second, third);
      zeros[half] = equalLanes(first, splat(0));
    }
    return {laneBits(candidates[0], candidates[1]), laneBits(zeros[0], zeros[1])};
  }

  BlockMarks markBlock(const unsigned char* at) const {
    std::array<Bytes16, 4> candidates;
    std::array<Bytes16, 4> hours;
    std::array<Bytes16, 4> crs;
    std::array<Bytes16, 4> lfs;
    Bytes16 stops = splat(0);
#pragma GCC unroll 4
    for (int quarter = 0; quarter < 4; ++quarter) {
      const unsigned char* from = at + 16 * quarter;
      Bytes16 first = loadBytes(from);
      Bytes16 second = loadBytes(from + 1);
      Bytes16 third = loadBytes(from + 2);
      candidates[quarter] = textMarks(first, second, third);
      hours[quarter] = hourMarks(first, second, third);
      crs[quarter] = equalLanes(first, splat('\r'));
      lfs[quarter] = equalLanes(first, splat('\n'));
      stops |= stopLanes(first);
    }
    auto bits = [](const std::array<Bytes16, 4>& lanes) {
      return laneBits(lanes[0], lanes[1], lanes[2], lanes[3]);
    };
    // The stops are rare: whether there are any is enough here.
    return {bits(candidates), bits(hours), bits(crs), bits(lfs), laneBits(stops, stops)};
  }

  static Bytes16 stopLanes(Bytes16 chars) {
    return equalLanes(chars, splat(0)) | equalLanes(chars, splat(26));
  }

  std::uint64_t stopPlaces(const unsigned char* at) const {
    return laneBits(stopLanes(loadBytes(at)), stopLanes(loadBytes(at + 16)),
                    stopLanes(loadBytes(at + 32)), stopLanes(loadBytes(at + 48)));
  }

  std::uint32_t windowMatch(const unsigned char* at, std::uint32_t slot) const {
    const unsigned char* text = kPortableTextWindows[slot].bytes.data();
    return laneBits(equalLanes(loadBytes(at), loadBytes(text)),
                    equalLanes(loadBytes(at + 16), loadBytes(text + 16)));
  }

  int firstWith(const unsigned char* line, int length) const {
    auto startsAt = [](const unsigned char* from) {
      return equalLanes(loadBytes(from), splat('w')) & equalLanes(loadBytes(from + 1), splat('i')) &
             equalLanes(loadBytes(from + 2), splat('t')) &
             equalLanes(loadBytes(from + 3), splat('h'));
    };
    for (int at = 0; at < length; at += 32) {
      std::uint32_t starts = laneBits(startsAt(line + at), startsAt(line + at + 16));
      if (starts != 0) return at + lowestMark(starts);
    }
    return -1;
  }

  struct Lanes {
    std::array<Words16, 4> counts{};
    void count(unsigned lane) {
      const Words16 firstLanes = {0, 1, 2, 3, 4, 5, 6, 7};
      Words16 chosen = Words16{} + static_cast<std::uint16_t>(lane);
#pragma GCC unroll 4
      for (int quarter = 0; quarter < 4; ++quarter) {
        Words16 lanes = firstLanes + static_cast<std::uint16_t>(8 * quarter);
        counts[quarter] -= reinterpret_cast<Words16>(chosen == lanes);
      }
    }
    void store(std::array<std::uint16_t, 32>& to) const {
      std::memcpy(to.data(), counts.data(), sizeof counts);
    }
  };
};

// Appends blockStart plus the position of each of `count` marks, lowest
// first. The first `ahead` entries are written whether or not their marks
// exist (the lists keep room for them), so that the usual block, with at
// most that many, takes no branch that could go wrong.
template <typename Bits, int ahead, typename Marks>
inline void appendCountedPositions(std::int32_t* to, int blockStart, Marks marks, int count) {
#pragma GCC unroll 8
  for (int i = 0; i < ahead; ++i) {
    to[i] = blockStart + Bits::lowestMark(marks);
    marks = Bits::withoutLowest(marks);
  }
  for (int i = ahead; i < count; ++i) {
    to[i] = blockStart + Bits::lowestMark(marks);
    marks = Bits::withoutLowest(marks);
  }
}

// The same for marks not counted yet; returns how many there are.
template <typename Bits, int ahead, typename Marks>
inline int appendPositions(std::int32_t* to, int blockStart, Marks marks) {
  if constexpr (Bits::kCountsInOneStep) {
    int count = Bits::markCount(marks);
    appendCountedPositions<Bits, ahead>(to, blockStart, marks, count);
    return count;
  } else {
    // Counted on the way: cheaper than counting the bits first.
    int count = 0;
#pragma GCC unroll 8
    for (int i = 0; i < ahead; ++i) {
      to[i] = blockStart + Bits::lowestMark(marks);
      count += marks != 0;
      marks = Bits::withoutLowest(marks);
    }
    for (; marks != 0; marks = Bits::withoutLowest(marks)) {
      to[count++] = blockStart + Bits::lowestMark(marks);
    }
    return count;
  }
}

template <typename Kernel>
inline void searchBatch(LineMatcher& matcher, int positions) {
  const Kernel kernel;
  const unsigned char* data = batchData(matcher);
  Candidates list;
  int line = 0;
  for (int blockStart = 0; blockStart < positions; blockStart += 32) {
    int block = blockStart / 32;
    BatchMarks marks = kernel.markBatch(data + blockStart);
    // The last block may reach past the batch: only its first positions count.
    auto inside = static_cast<unsigned>(std::min(positions - blockStart, 32));
    std::uint32_t candidates = Kernel::marksBelow(marks.candidates & ~matcher.skip[block], inside);
    std::uint32_t zeros = Kernel::marksBelow(marks.zeros, inside);
    matcher.skip[block] = 0;
    matcher.blockZeros[block] = zeros;
    matcher.blockLine[block] = line;
    line += Kernel::markCount(zeros);
    // Two candidates are written whether or not they exist, so that the
    // usual block, with none or one, takes no branch that could go wrong.
    list.count +=
        appendPositions<Kernel, 2>(list.position.data() + list.count, blockStart, candidates);
    if (list.count >= Candidates::kCapacity) {
      checkCandidates<Kernel::hash, Kernel>(matcher, list, data);
    }
  }
  checkCandidates<Kernel::hash, Kernel>(matcher, list, data);
}

#ifdef LOGTALLY_HAVE_AVX2_KERNEL
[[LOGTALLY_AVX2_TARGET, gnu::flatten]] void searchBatchAvx2(LineMatcher& matcher, int positions) {
  searchBatch<Avx2Kernel>(matcher, positions);
}
#endif

[[gnu::flatten]] void searchBatchPortable(LineMatcher& matcher, int positions) {
  searchBatch<PortableKernel>(matcher, positions);
}

// The number-reading rule on a few characters. Digits and blanks alone, by far
// the usual case, read as the digits' decimal value (blanks are ignored
// anywhere), worked out without a branch on which they are; anything else
// goes to the rule itself.
template <int count>
textio::NumberReading readSmallNumber(const char* chars) {
  unsigned value = 0;
  bool plain = true;
  for (int i = 0; i < count; ++i) {
    unsigned digit = static_cast<unsigned char>(chars[i]) - unsigned{'0'};
    bool isDigit = digit < 10;
    plain &= isDigit || chars[i] == ' ';
    // value * 10 + digit for a digit, value for a blank: arithmetic, not a
    // branch, as the blanks fall anywhere.
    unsigned digitPlaces = isDigit;
    value = value * (1 + 9 * digitPlaces) + digit * digitPlaces;
  }
  if (!plain) return textio::readNumberRule(std::string_view(chars, count));
  return {static_cast<double>(value), std::nullopt};
}

// The hour slot of a line with "] -" whose first two characters are not an
// hour written with two digits.
[[gnu::noinline]] int unusualHourSlot(const std::array<char, 2>& start) {
  textio::NumberReading reading = readSmallNumber<2>(start.data());
  if (reading.error) return 0;
  Extended slot = Extended{reading.value} + Extended{35.0};
  // Halves go to even: 34.5 makes slot 34, 58.5 slot 58.
  if (!(slot > Extended{34.5} && slot <= Extended{58.5})) return 0;
  return static_cast<int>(textio::nearestWhole(slot));
}

inline bool isTwoDigitHour(const std::array<char, 2>& start) {
  unsigned tens = static_cast<unsigned char>(start[0]) - unsigned{'0'};
  unsigned ones = static_cast<unsigned char>(start[1]) - unsigned{'0'};
  return tens < 10 && ones < 10 && tens * 10 + ones < 24;
}

// The hour slot of a line with "] -": its first two characters read as a
// number, plus 35, rounded; 0 when that is no hour slot.
inline int hourSlot(const std::array<char, 2>& start) {
  if (isTwoDigitHour(start)) {
    return 35 + (start[0] - '0') * 10 + (start[1] - '0');
  }
  return unusualHourSlot(start);
}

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

// Minutes are below 100 nearly always; their quotients by 60 are worked out
// once, at start-up, so that a log line costs no division.
const std::array<Extended, 100> kHoursOfMinutes = [] {
  std::array<Extended, 100> hours{};
  for (int minutes = 0; minutes < 100; ++minutes)
    hours[minutes] = hoursOfMinutesExactly(static_cast<std::uint64_t>(minutes));
  return hours;
}();

namespace {

// The three characters before a line's first "with", read as minutes, in
// hours; characters the rule rejects add nothing.
inline float addMinutes(float hours, const char* beforeWith) {
  textio::NumberReading minutes = readSmallNumber<3>(beforeWith);
  if (minutes.error) return hours;
  bool inTable = minutes.value >= 0 && minutes.value < 100 &&
                 minutes.value == static_cast<double>(static_cast<int>(minutes.value));
  Extended added = inTable ? kHoursOfMinutes[static_cast<int>(minutes.value)]
                           : Extended{minutes.value} / Extended{60.0};
  return textio::storeFloat(Extended{hours} + added);
}

void addMinutes(LineMatcher& matcher, const char* beforeWith) {
  float& hours = matcher.table->monthCount[22];
  hours = addMinutes(hours, beforeWith);
}

// The rules of more than one text or of the line's own characters, for the
// closed lines [0, lines) of the batch; their sets are cleared.
void countClosedLines(LineMatcher& matcher, int lines) {
  constexpr std::uint64_t kQuestionnaire = bit(kTextQues) | bit(kTextCompleted);
  for (int line = 0; line < lines; ++line) {
    std::uint64_t set = matcher.known[line] | matcher.found[line];
    matcher.pendingOnes[20] += (set & kQuestionnaire) == kQuestionnaire;
    if (set & bit(kTextHourMark)) ++matcher.pendingOnes[hourSlot(matcher.startChars[line])];
    // Minutes: the three characters before the first "with". A line without
    // one, or with it so near the start that three characters do not fit,
    // adds nothing, and so does one whose characters the rule rejects.
    if ((set & bit(kTextLogged)) && (set & bit(kTextWith)) && matcher.withPosition[line] >= 4) {
      addMinutes(matcher, matcher.beforeWith[line].data());
    }
    matcher.found[line] = 0;
  }
}

static_assert(textio::TextReader::kReadableBefore >= static_cast<std::size_t>(std::max(kLongestText, kWindowBefore)) &&
                  textio::TextReader::kReadableAfter >= 66,
              "the stretch search reads around the reader's buffered text");

// What a stretch's search leaves for the counting: the line ends, the
// candidates, and per 64 positions the line ends, the hour marks and the
// line that the first of them belongs to.
struct StretchSearch {
  std::int32_t* ends;
  std::int32_t* candidates;
  std::uint64_t* blockEnds;
  std::uint64_t* blockHours;
  std::int32_t* blockLine;
  std::array<std::uint64_t, 2>* blockCandidates;
  std::uint8_t* candidateSlots;  // their hash slots, where they are sifted
  int lines = 0;
  int candidateCount = 0;
};

// What the search carries from one block to the next; a local of the
// search, so that it stays in registers.
struct BlockCarry {
  int lines = 0;
  int candidateCount = 0;
  std::uint64_t lf = 0;            // an LF at the last position of the block before
  std::uint64_t previousEnds = 0;  // the line ends of the block before
};

template <typename Kernel>
inline void addLineEnds(const StretchSearch& search, BlockCarry& carry, int blockStart,
                        const BlockMarks& marks) {
  std::uint64_t lfBefore = marks.lfs << 1 | carry.lf;
  carry.lf = marks.lfs >> 63;
  std::uint64_t lineEnds = marks.crs & ~lfBefore;
  // A CR after an LF ends a line only when that LF is the one consumed
  // with the CR two places back, that is when that CR ended a line. Rare
  // (an empty line), and settled in order, one CR at a time.
  for (std::uint64_t doubtful = marks.crs & lfBefore; doubtful != 0;
       doubtful = Kernel::withoutLowest(doubtful)) {
    auto i = static_cast<unsigned>(Kernel::lowestMark(doubtful));
    std::uint64_t twoBefore = i >= 2 ? lineEnds >> (i - 2) : carry.previousEnds >> (62 + i);
    lineEnds |= (twoBefore & 1) << i;
  }
  carry.previousEnds = lineEnds;
  int block = blockStart / 64;
  search.blockEnds[block] = lineEnds;
  search.blockHours[block] = marks.hours;
  search.blockLine[block] = carry.lines;
  carry.lines += appendPositions<Kernel, 2>(search.ends + carry.lines, blockStart, lineEnds);
}

template <typename Kernel>
inline void addBlock(const StretchSearch& search, BlockCarry& carry, int blockStart,
                     const BlockMarks& marks) {
  addLineEnds<Kernel>(search, carry, blockStart, marks);
  carry.candidateCount += appendPositions<Kernel, Kernel::kCandidatesAhead>(
      search.candidates + carry.candidateCount, blockStart, marks.candidates);
}

// One pass over [0, limit) of the reader's buffer, up to its first character
// 0 or 26: the line ends, "] -" and the candidates of the other texts.
template <typename Kernel>
inline void searchStretch(const Kernel& kernel, const unsigned char* data, int limit,
                          StretchSearch& result) {
  // A copy of the pointers that the stores cannot touch, kept in registers.
  const StretchSearch search = result;
  BlockCarry carry;
  int blockStart = 0;
  if constexpr (Kernel::kCandidatesAfter) {
    // The candidates are counted here too, where the processor has room for
    // it, so that the listing needs no count of its own.
    int blocks = 0;
    for (; blockStart + 64 <= limit; blockStart += 64) {
      BlockMarks marks = kernel.markBlock(data + blockStart);
      if (marks.stops != 0) break;
      addLineEnds<Kernel>(search, carry, blockStart, marks);
      search.blockCandidates[blocks++] = {
          marks.candidates, static_cast<std::uint64_t>(Kernel::markCount(marks.candidates))};
    }
    for (int block = 0; block < blocks; ++block) {
      auto [candidates, count] = search.blockCandidates[block];
      appendCountedPositions<Kernel, Kernel::kCandidatesAhead>(
          search.candidates + carry.candidateCount, 64 * block, candidates, static_cast<int>(count));
      carry.candidateCount += static_cast<int>(count);
    }
  } else {
    for (; blockStart + 64 <= limit; blockStart += 64) {
      BlockMarks marks = kernel.markBlock(data + blockStart);
      if (marks.stops != 0) break;
      addBlock<Kernel>(search, carry, blockStart, marks);
    }
  }
  if (blockStart < limit) {
    BlockMarks marks = kernel.markBlock(data + blockStart);
    auto inside = static_cast<unsigned>(limit - blockStart);
    if (marks.stops != 0) {
      std::uint64_t stops = kernel.stopPlaces(data + blockStart);
      inside = std::min(inside, static_cast<unsigned>(Kernel::lowestMark(stops)));
    }
    marks.candidates = Kernel::marksBelow(marks.candidates, inside);
    marks.hours = Kernel::marksBelow(marks.hours, inside);
    marks.crs = Kernel::marksBelow(marks.crs, inside);
    marks.lfs = Kernel::marksBelow(marks.lfs, inside);
    addBlock<Kernel>(search, carry, blockStart, marks);
    blockStart += 64;
  }
  // An empty last line asks for the hour mark two places on; a block's line
  // ends are those up to the next block's first line, and beyond the last
  // line end two more stand past every position.
  search.blockHours[blockStart / 64] = 0;
  search.blockLine[blockStart / 64] = carry.lines;
  search.ends[carry.lines] = limit;
  search.ends[carry.lines + 1] = limit;
  result.lines = carry.lines;
  result.candidateCount = carry.candidateCount;
}

// Keeps, in order, the candidates whose three characters are a fingerprint
// of the search, and their slots for the check: a few operations for each of
// the many that are not, where the whole check would take several times as
// many.
template <typename Kernel>
inline void siftCandidates(const unsigned char* data, StretchSearch& search) {
  int kept = 0;
#pragma GCC unroll 2
  for (int i = 0; i < search.candidateCount; ++i) {
    std::int32_t position = search.candidates[i];
    std::uint32_t key = loadKey(data + position);
    std::uint32_t index = hashSlot(key, Kernel::hash.multiplier);
    search.candidates[kept] = position;
    search.candidateSlots[kept] = static_cast<std::uint8_t>(index);
    kept += Kernel::hash.keys[index] == key;
  }
  search.candidateCount = kept;
}

// The line of a candidate at `position`: the line ends before its block
// and those before it in the block.
template <typename Kernel>
inline int lineOfCandidate(const StretchSearch& search, unsigned position) {
  unsigned block = position / 64;
  int line = search.blockLine[block];
  if constexpr (!Kernel::kCountsInOneStep) {
    // The usual candidate has at most two line ends between it and its
    // block's start, which need no count: when the third line end from the
    // block on lies beyond the candidate, so do all later ones. (The list
    // goes on past the last line with two ends at the stretch's limit.)
    const std::int32_t* ends = search.ends + line;
    auto at = static_cast<std::int32_t>(position);
    if (ends[2] >= at) return line + (ends[0] < at) + (ends[1] < at);
  }
  return line + Kernel::markCount(Kernel::marksBelow(search.blockEnds[block], position % 64));
}

// The texts at the candidates, checked whole in one or two vector
// comparisons each, join the sets of their lines; a text new to its line
// gives its slot a pending 1. Every set starts empty (the sets are cleared
// once counted), and the candidates come in position order, so a line's set
// is built up in a register and stored after each candidate, never read back.
template <typename Kernel>
inline void checkStretchCandidates(const Kernel& kernel, LineMatcher& matcher,
                                   const unsigned char* data, const StretchSearch& search) {
  const int count = search.candidateCount;
  const std::int32_t* candidates = search.candidates;
  int current = -1;
  std::uint64_t set = 0;
  for (int i = 0; i < count; ++i) {
    auto position = static_cast<unsigned>(candidates[i]);
    int line = lineOfCandidate<Kernel>(search, position);
    std::uint32_t index;
    if constexpr (Kernel::kSiftsCandidates) {
      index = search.candidateSlots[i];
    } else {
      index = hashSlot(loadKey(data + position), Kernel::hash.multiplier);
    }
    const HashSlot& slot = Kernel::hash.slots[index];
    std::uint32_t equal = kernel.windowMatch(data + position - kWindowBefore, index);
    // The window holds the fingerprint, so a whole match is a match of the key too.
    std::uint64_t hit = (equal & slot.byteMask) == slot.byteMask;
    // A select, not a branch: whether the line goes on is as good as random.
    set = line == current ? set : 0;
    current = line;
    std::uint64_t isNew = hit & ~(set >> slot.text);
    matcher.pendingOnes[slot.countSlot] += isNew;
    set |= isNew << slot.text;
    matcher.found[line] = set;
  }
}

// Whether "] -" stands somewhere in [begin, end).
template <typename Kernel>
bool hourMarkWithin(const StretchSearch& search, int begin, int end) {
  for (int position = begin; position < end; position = (position / 64 + 1) * 64) {
    auto from = static_cast<unsigned>(position % 64);
    auto to = static_cast<unsigned>(std::min(end - position / 64 * 64, 64));
    if (Kernel::marksBelow(search.blockHours[position / 64], to) >> from) return true;
  }
  return false;
}

// The hour rule for the lines of a stretch that the loop below leaves out:
// "] -" elsewhere than right after the first two characters, or those two
// not an hour of two digits.
template <typename Kernel>
void countOtherHourMarks(LineMatcher& matcher, const unsigned char* data,
                         const StretchSearch& search) {
  int begin = 0;
  for (int line = 0; line < search.lines; ++line) {
    int end = search.ends[line];
    std::array<char, 2> start = {static_cast<char>(data[begin]),
                                 static_cast<char>(data[begin + 1])};
    auto mark = static_cast<unsigned>(begin + 2);
    bool atHour = end - begin >= 5 && ((search.blockHours[mark / 64] >> (mark % 64)) & 1) != 0;
    bool counted = atHour && isTwoDigitHour(start);
    if (!counted && hourMarkWithin<Kernel>(search, begin, end)) {
      ++matcher.pendingOnes[hourSlot(start)];
    }
    begin = end + 1 + (data[end + 1] == '\n');
  }
}

// The hour that a line's first two characters give when they are two digits
// of 00 to 23, by the two characters as a 16-bit word; kNone for the others.
struct TwoDigitHours {
  static constexpr std::uint8_t kNone = 31;
  std::array<std::uint8_t, 1 << 16> hour{};
};

constexpr TwoDigitHours makeTwoDigitHours() {
  TwoDigitHours hours;
  hours.hour.fill(TwoDigitHours::kNone);
  for (int hour = 0; hour < 24; ++hour) {
    int start = ('0' + hour / 10) | ('0' + hour % 10) << 8;  // the first character lowest
    hours.hour[static_cast<std::size_t>(start)] = static_cast<std::uint8_t>(hour);
  }
  return hours;
}

constexpr TwoDigitHours kTwoDigitHours = makeTwoDigitHours();

// Where line `line` of a stretch begins.
inline int stretchLineBegin(const unsigned char* data, const StretchSearch& search, int line) {
  if (line == 0) return 0;
  int end = search.ends[line - 1];
  return end + 1 + (data[end + 1] == '\n');
}

// The rules of the stretch's lines, in order, and their lengths. Nearly
// every line has its "] -" right after an hour of two digits: those lines
// are counted in the loop, without a branch. The minutes lines, far fewer,
// are only listed there and counted after it, in line order; the other hour
// marks, if there are any, are found by a second look at the lines.
template <typename Kernel>
inline void countStretchLines(const Kernel& kernel, LineMatcher& matcher, const unsigned char* data,
                              const StretchSearch& search) {
  constexpr std::uint64_t kQuestionnaire = bit(kTextQues) | bit(kTextCompleted);
  constexpr std::uint64_t kMinutes = bit(kTextLogged) | bit(kTextWith);
  // Per hour a 16-bit count in one of 32 vector lanes (a stretch has fewer
  // than 65536 lines); lane 31 takes the lines that count in no hour here.
  static_assert(LineMatcher::kStretch < 65536, "an hour's count must fit 16 bits");
  constexpr unsigned kNoHour = TwoDigitHours::kNone;
  typename Kernel::Lanes hourLanes;
  std::uint64_t questionnaires = 0;
  int minuteLines = 0;
  std::int32_t* minuteLine = matcher.minuteLines.data();
  const std::int32_t* ends = search.ends;
  const std::uint64_t* blockHours = search.blockHours;
  std::uint64_t* found = matcher.found.data();
  std::uint32_t* lengths = matcher.lineLengths.data();
  std::uint64_t total = 0;
  int begin = 0;
  const int lines = search.lines;
  for (int line = 0; line < lines; ++line) {
    int end = ends[line];
    int length = end - begin;
    lengths[line] = static_cast<std::uint32_t>(length);
    total += static_cast<std::uint32_t>(length);
    std::uint64_t set = found[line];
    found[line] = 0;
    // "] -" right after the line's first two characters: it then lies in
    // the line, whose length is at least 5.
    auto mark = static_cast<unsigned>(begin + 2);
    auto atHour =
        static_cast<std::uint32_t>((length >= 5) & (blockHours[mark / 64] >> (mark % 64)));
    std::uint16_t start;
    std::memcpy(&start, data + begin, sizeof start);
    unsigned hour = kTwoDigitHours.hour[start];
    hourLanes.count(atHour ? hour : kNoHour);
    questionnaires += (set & kQuestionnaire) == kQuestionnaire;
    minuteLine[minuteLines] = line;
    minuteLines += (set & kMinutes) == kMinutes;
    begin = end + 1 + (data[end + 1] == '\n');
  }
  matcher.bufferedLength = total;
  std::array<std::uint16_t, 32> hourCounts;
  hourLanes.store(hourCounts);
  int hourMarksCounted = 0;
  for (int hour = 0; hour < 24; ++hour) {
    matcher.pendingOnes[35 + hour] += hourCounts[hour];
    hourMarksCounted += hourCounts[hour];
  }
  matcher.pendingOnes[20] += questionnaires;
  float hours = matcher.table->monthCount[22];
  for (int i = 0; i < minuteLines; ++i) {
    int line = minuteLine[i];
    int lineBegin = stretchLineBegin(data, search, line);
    int with = kernel.firstWith(data + lineBegin, static_cast<int>(lengths[line]));
    if (with >= 3)
      hours = addMinutes(hours, reinterpret_cast<const char*>(data + lineBegin + with - 3));
  }
  matcher.table->monthCount[22] = hours;
  // Every hour mark in the stretch's lines, against those counted: a line
  // with a mark is counted at most once, so equal numbers leave none out.
  int lastEnd = ends[lines - 1];
  int hourMarks = Kernel::markCount(blockHours, lastEnd / 64) +
                  Kernel::markCount(Kernel::marksBelow(blockHours[lastEnd / 64],
                                                       static_cast<unsigned>(lastEnd % 64)));
  if (hourMarks != hourMarksCounted) countOtherHourMarks<Kernel>(matcher, data, search);
}

// The whole lines at the start of text, found and counted where they lie.
template <typename Kernel>
inline std::size_t matchStretch(LineMatcher& matcher, std::string_view text) {
  const Kernel kernel;
  auto data = reinterpret_cast<const unsigned char*>(text.data());
  int limit = static_cast<int>(std::min<std::size_t>(text.size(), LineMatcher::kStretch));
  StretchSearch search{matcher.lineEnds.data(), matcher.stretchCandidates.data(),
                       matcher.stretchEnds.data(), matcher.stretchHours.data(),
                       matcher.stretchLine.data(), matcher.stretchCandidateMarks.data(),
                       matcher.stretchCandidateSlots.data()};
  searchStretch(kernel, data, limit, search);
  if (search.lines == 0) return 0;
  int end = search.ends[search.lines - 1];  // the last whole line's CR
  // Candidates from there on belong to a line that goes on past the stretch.
  while (search.candidateCount > 0 && search.candidates[search.candidateCount - 1] >= end) {
    --search.candidateCount;
  }
  if constexpr (Kernel::kSiftsCandidates) siftCandidates<Kernel>(data, search);
  checkStretchCandidates(kernel, matcher, data, search);
  countStretchLines(kernel, matcher, data, search);
  matcher.bufferedLines = search.lines;
  return static_cast<std::size_t>(end) + 1;
}

#ifdef LOGTALLY_HAVE_AVX2_KERNEL
[[LOGTALLY_AVX2_TARGET, gnu::flatten]] std::size_t matchStretchAvx2(LineMatcher& matcher,
                                                                    std::string_view text) {
  return matchStretch<Avx2Kernel>(matcher, text);
}
#endif

[[gnu::flatten]] std::size_t matchStretchPortable(LineMatcher& matcher, std::string_view text) {
  return matchStretch<PortableKernel>(matcher, text);
}

// Searches and counts the batch. An open line keeps the end of its
// characters and what was found in it, as the first line of the next batch.
void countBatch(LineMatcher& matcher, bool lineIsOpen) {
  unsigned char* data = batchData(matcher);
  // A zero after the last character keeps a text from being completed by
  // what an earlier batch left behind it.
  data[matcher.batchLength] = 0;
  int positions = matcher.batchLength - 2;
  if (positions > 0) {
    switch (matcher.kernel) {
      case SearchKernel::OnePosition:
        searchBatchScalar(matcher, positions);
        break;
      case SearchKernel::Portable:
        searchBatchPortable(matcher, positions);
        break;
      case SearchKernel::Avx2:
#ifdef LOGTALLY_HAVE_AVX2_KERNEL
        searchBatchAvx2(matcher, positions);
#endif
        break;
    }
  }
  int open = matcher.lineCount;
  countClosedLines(matcher, open);
  int keep = 0;
  if (lineIsOpen) {
    std::int64_t inBatch = matcher.batchLength - std::max<std::int64_t>(matcher.lineBegin[open], 0);
    keep = static_cast<int>(std::min<std::int64_t>(inBatch, LineMatcher::kKeep));
    std::memmove(data, data + matcher.batchLength - keep, static_cast<std::size_t>(keep));
    matcher.lineBegin[0] = matcher.lineBegin[open] - (matcher.batchLength - keep);
    matcher.startChars[0] = matcher.startChars[open];
    matcher.known[0] = matcher.known[open] | matcher.found[open];
    matcher.withPosition[0] = matcher.withPosition[open];
    matcher.beforeWith[0] = matcher.beforeWith[open];
    matcher.found[open] = 0;
  }
  matcher.batchLength = keep;
  matcher.lineCount = 0;
}

// Copies a piece into the batch. Four overlapping 16-character moves cover
// any size from 16 to 64, the usual log line, without a branch on its
// length; shorter and longer pieces take their own ways.
inline void copyPiece(unsigned char* to, const char* from, std::size_t size) {
  if (size >= 16 && size <= 64) {
    std::size_t second = std::min<std::size_t>(16, size - 16);
    std::size_t third = size >= 32 ? size - 32 : 0;
    std::memcpy(to, from, 16);
    std::memcpy(to + second, from + second, 16);
    std::memcpy(to + third, from + third, 16);
    std::memcpy(to + size - 16, from + size - 16, 16);
  } else if (size > 64) {
    std::memcpy(to, from, size);
  } else if (size >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else if (size >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else if (size > 0) {
    to[0] = static_cast<unsigned char>(from[0]);
    to[size / 2] = static_cast<unsigned char>(from[size / 2]);
    to[size - 1] = static_cast<unsigned char>(from[size - 1]);
  }
}

}  // namespace

SearchKernel fastestKernel() {
#ifdef LOGTALLY_HAVE_AVX2_KERNEL
  if (haveAvx2()) return SearchKernel::Avx2;
#endif
  return SearchKernel::Portable;
}

void startMatching(LineMatcher& matcher, StatTable& table) {
  matcher.table = &table;
  matcher.kernel = fastestKernel();
  matcher.pendingOnes.fill(0);
  matcher.batchLength = 0;
  matcher.lineCount = 0;
  matcher.lineLength = 0;
  matcher.found.fill(0);
  matcher.skip.fill(0);
}

void startLine(LineMatcher& matcher) {
  if (matcher.lineCount == LineMatcher::kMaxLines ||
      matcher.batchLength > LineMatcher::kBatchSize - LineMatcher::kKeep) {
    countBatch(matcher, false);
  }
  matcher.lineLength = 0;
  matcher.lineStartLength = 0;
  matcher.lineBegin[matcher.lineCount] = matcher.batchLength;
  matcher.known[matcher.lineCount] = 0;
}

void matchLinePiece(LineMatcher& matcher, std::string_view piece) {
  int line = matcher.lineCount;
  for (std::size_t i = 0; matcher.lineStartLength < 2 && i < piece.size(); ++i) {
    matcher.startChars[line][matcher.lineStartLength++] = piece[i];
  }
  matcher.lineLength += piece.size();
  for (;;) {
    // One place stays free for the line's closing zero.
    auto room = static_cast<std::size_t>(LineMatcher::kBatchSize - 1 - matcher.batchLength);
    if (piece.size() <= room) break;
    std::memcpy(batchData(matcher) + matcher.batchLength, piece.data(), room);
    matcher.batchLength += static_cast<int>(room);
    piece.remove_prefix(room);
    countBatch(matcher, true);
  }
  copyPiece(batchData(matcher) + matcher.batchLength, piece.data(), piece.size());
  matcher.batchLength += static_cast<int>(piece.size());
}

void endLine(LineMatcher& matcher) {
  batchData(matcher)[matcher.batchLength++] = 0;
  ++matcher.lineCount;
}

void matchLine(LineMatcher& matcher, std::string_view line) {
  int batchLength = matcher.batchLength;
  int index = matcher.lineCount;
  int room = LineMatcher::kBatchSize - LineMatcher::kKeep - batchLength;
  std::size_t size = line.size();
  if (index == LineMatcher::kMaxLines || size < 5 || room <= 0 ||
      size >= static_cast<std::size_t>(room)) {
    startLine(matcher);
    matchLinePiece(matcher, line);
    endLine(matcher);
    return;
  }
  // The usual line: it fits the batch, it has two characters for the hour
  // rule and, as a rule, a "] -" after them, which needs no search then.
  matcher.lineLength = size;
  matcher.lineStartLength = 2;
  matcher.lineBegin[index] = batchLength;
  matcher.startChars[index] = {line[0], line[1]};
  bool hourMark = line[2] == ']' && line[3] == ' ' && line[4] == '-';
  matcher.known[index] = hourMark ? bit(kTextHourMark) : 0;
  auto mark = static_cast<unsigned>(batchLength + 2);
  matcher.skip[mark / 32] |= std::uint32_t{hourMark} << (mark % 32);
  unsigned char* data = batchData(matcher);
  copyPiece(data + batchLength, line.data(), size);
  data[batchLength + static_cast<int>(size)] = 0;
  matcher.batchLength = batchLength + static_cast<int>(size) + 1;
  matcher.lineCount = index + 1;
}

std::size_t matchBufferedLines(LineMatcher& matcher, std::string_view text) {
  matcher.bufferedLines = 0;
  matcher.bufferedLength = 0;
  if (matcher.kernel == SearchKernel::OnePosition || text.empty()) return 0;
  // The lines already in the batch come first: slot 22 adds up in line order.
  if (matcher.lineCount > 0) countBatch(matcher, false);
#ifdef LOGTALLY_HAVE_AVX2_KERNEL
  if (matcher.kernel == SearchKernel::Avx2) return matchStretchAvx2(matcher, text);
#endif
  return matchStretchPortable(matcher, text);
}

void finishMatching(LineMatcher& matcher) {
  countBatch(matcher, false);
  StatTable& table = *matcher.table;
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    table.monthCount[slot] = addOneRepeatedly(table.monthCount[slot], matcher.pendingOnes[slot]);
    matcher.pendingOnes[slot] = 0;
  }
}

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

}  // namespace analyzer
