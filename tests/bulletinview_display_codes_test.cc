// The display-code parser, as a table of file texts and the items they give.
// Items are written compactly: "T:text" for text, "C:bf" for a colour code
// (background and foreground as hexadecimal digits), "CLS", "PAUSE", "DATE",
// "BBS".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulletinview/display_codes.h"

namespace {

using bulletinview::DisplayCode;
using bulletinview::DisplayItem;

// Feeds file texts to parseDisplayCodes and compares the items it returns with the expected ones.
// describe and describeAll first turn each item into a short string, so one whole parse is
// compared as a single vector and a mismatch prints readably. That short form drops the written
// text of a code, so the later tests look at the items themselves, and at what holdsDisplayCodes
// says of them.
std::string describe(const DisplayItem& item) {
  static const char* kHex = "0123456789ABCDEF";
  switch (item.code) {
    case DisplayCode::Text:
      return "T:" + std::string(item.text);
    case DisplayCode::Colors:
      // Both colours index the sixteen digits directly, so each must be 0 to 15: background 1 with
      // foreground 14 gives "C:1E".
      return std::string("C:") + kHex[item.background] + kHex[item.foreground];
    case DisplayCode::ClearScreen:
      return "CLS";
    case DisplayCode::Pause:
      return "PAUSE";
    case DisplayCode::Date:
      return "DATE";
    case DisplayCode::BoardName:
      return "BBS";
  }
  // Reached only by a value outside the cases above. With no default label, a compiler that checks
  // switches can point out an enumerator that has no case.
  return "?";
}

std::vector<std::string> describeAll(std::string_view text) {
  std::vector<std::string> out;
  for (const DisplayItem& item : bulletinview::parseDisplayCodes(text))
    out.push_back(describe(item));
  return out;
}

struct Case {
  const char* name;
  std::string text;
  std::vector<std::string> items;
};

TEST(DisplayCodes, ParsesCodesAndKeepsEverythingElseAsText) {
  const std::vector<Case> cases = {
      {"colour change mid-line", "ab@0B@cd@1E@e\r\n", {"T:ab", "C:0B", "T:cd", "C:1E", "T:e\r\n"}},
      {"named codes, back to back",
       "@CLS@@0B@@BBS@ - @DATE@@PAUSE@",
       {"CLS", "C:0B", "BBS", "T: - ", "DATE", "PAUSE"}},
      {"half block after the bar colours",
       "@25@\xDF\xDF@05@\xDF",
       {"C:25", "T:\xDF\xDF", "C:05", "T:\xDF"}},
      {"lower-case digits are digits", "@0b@x", {"C:0B", "T:x"}},
      // The "@" before a failed code stays text and reading resumes right after it.
      {"stray @ before a code", "@0@0B@x", {"T:@0", "C:0B", "T:x"}},
      {"doubled @", "@@0B@", {"T:@", "C:0B"}},
      {"unknown names", "@cls@@Pause@@XY@@0G@@123@", {"T:@cls@@Pause@@XY@@0G@@123@"}},
      {"an address is text", "@user@example.com", {"T:@user@example.com"}},
      {"colour code cut by the end", "x@0B", {"T:x@0B"}},
      {"named code cut by the end", "x@PAUSE", {"T:x@PAUSE"}},
      {"lone @ at the end", "x@", {"T:x@"}},
      {"character 26 ends the content", "a@0B@b\x1A@CLS@more", {"T:a", "C:0B", "T:b"}},
      {"empty file", "", {}},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, and the row's name tells which one
  // failed.
  for (const Case& c : cases) EXPECT_EQ(describeAll(c.text), c.items) << c.name;
}

TEST(DisplayCodes, CodesKeepTheirWrittenText) {
  std::vector<DisplayItem> items = bulletinview::parseDisplayCodes("@0@0B@@DATE@");
  // Item 0 is the stray "@0". The assertion stops the test before items 1 and 2 are read from a
  // shorter vector.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1].text, "@0B@");
  EXPECT_EQ(items[2].text, "@DATE@");
}

TEST(DisplayCodes, KnowsWhetherAFileHoldsAnyCode) {
  // A lone "@" is text, so it does not count as a code.
  EXPECT_FALSE(
      bulletinview::holdsDisplayCodes(bulletinview::parseDisplayCodes("plain text @ here\r\n")));
  EXPECT_FALSE(bulletinview::holdsDisplayCodes(bulletinview::parseDisplayCodes("")));
  EXPECT_TRUE(bulletinview::holdsDisplayCodes(bulletinview::parseDisplayCodes("plain @PAUSE@")));
}

}  // namespace
