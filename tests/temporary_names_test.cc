// The names saves and the board lock put beside their targets.
#include "platform/temporary_names.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using platform::isTemporaryOf;
using platform::temporaryStem;

// The published FNV-1a values: "" is the offset basis, "a" one step.
TEST(TemporaryNames, TheHashIsFnv1aOverTheUtf8Bytes) {
  EXPECT_EQ(platform::nameHash<char>(""), 2166136261u);
  EXPECT_EQ(platform::nameHash<char>("a"), 0xe40c292cu);
  EXPECT_EQ(platform::nameHash<char>("foobar"), 0xbf9cf968u);
  // The same name as UTF-16 units hashes as its UTF-8 bytes.
  EXPECT_EQ(platform::nameHash<char16_t>(u"\u00e9t\u00e9"),
            platform::nameHash<char>("\xc3\xa9t\xc3\xa9"));
}

// Two boards' bulletins in one directory: the full form of the shorter name
// is never taken for the longer one's shortened temporary, because the
// writer shortens only where the whole name does not fit, and the shortened
// form carries the whole name's hash.
TEST(TemporaryNames, AnotherTargetsTemporaryIsNeverOwnLeftover) {
  const std::string longer = "BULLETIN_FOR_THE_SECOND_BOARD_01.BBS";
  const std::string shorter = "BULLETIN_FOR_THE_SECOND_BOARD_01";
  const std::string othersLive = temporaryStem<char>(shorter, false) + "ABCDEF";
  for (std::size_t nameMax : {std::size_t{255}, std::size_t{50}, std::size_t{45}}) {
    SCOPED_TRACE(nameMax);
    EXPECT_FALSE(isTemporaryOf<char>(othersLive, longer, nameMax));
  }
  // Where the whole name fits, only the whole form is the writer's.
  const std::string whole = temporaryStem<char>(longer, false) + "Ab12Cd";
  const std::string shortened = temporaryStem<char>(longer, true) + "Ab12Cd";
  EXPECT_EQ(shortened, "." + shorter + "~" + shortened.substr(34, 8) + ".logtally-Ab12Cd");
  EXPECT_TRUE(isTemporaryOf<char>(whole, longer, 255));
  EXPECT_FALSE(isTemporaryOf<char>(shortened, longer, 255));
  // Where it does not, only the shortened one; the old form without the hash is no longer taken.
  EXPECT_FALSE(platform::temporaryIsShortened<char>(longer, 255));
  EXPECT_TRUE(platform::temporaryIsShortened<char>(longer, 50));
  EXPECT_TRUE(isTemporaryOf<char>(shortened, longer, 50));
  EXPECT_FALSE(isTemporaryOf<char>(whole, longer, 50));
  EXPECT_FALSE(isTemporaryOf<char>("." + shorter + ".logtally-Ab12Cd", longer, 50));
  EXPECT_NE(temporaryStem<char>(longer, true), temporaryStem<char>(shorter + ".TXT", true));
  // The lock file never has a temporary's form.
  EXPECT_FALSE(isTemporaryOf<char>(platform::lockFileName<char>("STATS.DAT"), "STATS.DAT", 255));
}

}  // namespace
