// What the programs echo of names and arguments: no control character of
// either range reaches the terminal raw, and the rest stays as it is.
#include "platform/echoed_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/control_bytes.h"

namespace {

TEST(MaskControls, WritesEachControlAsOneQuestionMark) {
  struct Case {
    const char* name;
    std::string text;
    std::string masked;
  };
  const Case cases[] = {
      {"title sequence", "a\x1b]0;owned\x07z", "a?]0;owned?z"},
      {"clipboard", "\x1b]52;c;QUJD\x07", "?]52;c;QUJD?"},
      {"line ends and tab", "x\r\n\ty", "x???y"},
      {"line feed", "x\ny", "x?y"},
      {"delete",
       "a\x7f"
       "b",
       "a?b"},
      {"raw CSI byte",
       "\x9b"
       "2J",
       "?2J"},
      {"raw OSC and ST bytes",
       "\x9d"
       "0;t\x9c",
       "?0;t?"},
      {"UTF-8 CSI",
       "\xc2\x9b"
       "2J",
       "?2J"},
      {"UTF-8 first and last C1", "\xc2\x80|\xc2\x9f", "?|?"},
      {"UTF-8 letters kept", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
       "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"UTF-8 letter with a continuation byte below 160", "\xc3\x9b", "\xc3\x9b"},
      {"cut UTF-8 letter", "\xe2\x82|", "\xe2?|"},
      {"no-break space kept", "\xc2\xa0", "\xc2\xa0"},
      {"code page 437 letters kept", "\xa0\xe1\xfe", "\xa0\xe1\xfe"},
      {"overlong ESC", "\xc0\x9b", "\xc0?"},
      {"plain text", "BULLETIN.BBS --color=never", "BULLETIN.BBS --color=never"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::maskControls(c.text), c.masked) << c.name;
  }
}

// Every text of two bytes, and every byte after each well-formed lead of a
// UTF-8 character: nothing of either control range is left.
TEST(MaskControls, LeavesNoControlByteInAnyShortText) {
  auto harmless = [](const std::string& masked) {
    return !testing_support::holdsRawControl(masked) && masked.find('\n') == std::string::npos;
  };
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      std::string text{static_cast<char>(a), static_cast<char>(b)};
      ASSERT_TRUE(harmless(platform::maskControls(text))) << a << " " << b;
      for (const char* lead : {"\xe2\x82", "\xf0\x9f\x98", "\xe2", "\xf0\x9f"}) {
        ASSERT_TRUE(harmless(platform::maskControls(lead + text))) << lead << " " << a << " " << b;
      }
    }
  }
}

}  // namespace
