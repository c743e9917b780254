// The command line of bulletinview: which lines are accepted with what
// meaning, and which are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulletinview/options.h"

namespace {

using bulletinview::ColorChoice;

// Hands argument lists to parseOptions and checks either the options it gives or its refusal. An
// accepted line fills options, while a refused one leaves it empty and puts a message in error.
// The tests of accepted lines therefore mostly assert that options is set, printing error if not,
// before they read through it. Dates are also tried directly on isDateText, apart from the command
// line.
bulletinview::ParsedOptions parse(std::vector<std::string_view> args) {
  return bulletinview::parseOptions(args);
}

TEST(Options, AcceptsEachOptionInBothForms) {
  bulletinview::ParsedOptions parsed =
      parse({"--html", "--color=never", "--date", "02-29-2024", "--bbs=Harbor Lights", "B.BBS",
             "--output", "/srv/www/b.html"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_TRUE(parsed.options->html);
  EXPECT_EQ(parsed.options->color, ColorChoice::Never);
  EXPECT_EQ(parsed.options->date, "02-29-2024");
  EXPECT_EQ(parsed.options->boardName, "Harbor Lights");
  EXPECT_EQ(parsed.options->file, "B.BBS");
  EXPECT_EQ(parsed.options->output, "/srv/www/b.html");

  // Each option with a value now takes the form it did not have above, and the file comes first
  // instead of in the middle. An empty board name is accepted, whereas an empty --output= is
  // refused further down.
  parsed = parse({"B.BBS", "--color", "always", "--date=12-31-1999", "--bbs", "", "--output=o"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_FALSE(parsed.options->html);
  EXPECT_EQ(parsed.options->color, ColorChoice::Always);
  EXPECT_EQ(parsed.options->date, "12-31-1999");
  EXPECT_EQ(parsed.options->boardName, "");
  EXPECT_EQ(parsed.options->output, "o");
}

TEST(Options, Defaults) {
  // After "--" an argument is a file name even when it begins with dashes.
  bulletinview::ParsedOptions parsed = parse({"--", "--odd-name.bbs"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->file, "--odd-name.bbs");
  EXPECT_EQ(parsed.options->color, ColorChoice::Auto);
  // A missing date stays unset, so the caller can tell it from a given one.
  EXPECT_FALSE(parsed.options->date);
  EXPECT_EQ(parsed.options->boardName, "BBS");
  EXPECT_FALSE(parsed.options->output);
  // Without a file the configured bulletin is shown.
  parsed = parse({"--html"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->file, "");
  EXPECT_TRUE(parse({"--help"}).options->help);
  EXPECT_TRUE(parse({"--version"}).options->version);
  EXPECT_FALSE(parse({"B.BBS"}).options->version);
}

TEST(Options, RefusesBadLines) {
  // The two dates fail for different reasons: 2026-03-12 has the year first, and 02-29-2026 names
  // a day that 2026, not a leap year, does not have.
  const std::vector<std::vector<std::string_view>> bad = {
      {"A.BBS", "B.BBS"},
      {"A.BBS", "--output"},
      {"--output=", "A.BBS"},
      {"--colour=never", "A.BBS"},
      {"--color=sometimes", "A.BBS"},
      {"--html=yes", "A.BBS"},
      {"--version=2", "A.BBS"},
      {"A.BBS", "--date"},
      {"A.BBS", "--bbs"},
      {"--date", "2026-03-12", "A.BBS"},
      {"--date", "02-29-2026", "A.BBS"},
  };
  for (const auto& args : bad) {
    bulletinview::ParsedOptions parsed = parse(args);
    EXPECT_FALSE(parsed.options) << (args.empty() ? "(none)" : args[0]);
    EXPECT_FALSE(parsed.error.empty());
  }
}

TEST(Options, DateTextIsARealCalendarDate) {
  // The leap-year rows cover the century rule: 2000 divides by 400 and has a February 29, while
  // 1900 divides by 100 only and has none. Month and day need two digits and the year four.
  const std::vector<std::pair<std::string_view, bool>> dates = {
      {"03-12-2026", true},  {"01-01-0001", true},  {"12-31-9999", true},  {"02-29-2000", true},
      {"02-29-1900", false}, {"02-29-2023", false}, {"04-31-2026", false}, {"13-01-2026", false},
      {"00-10-2026", false}, {"01-00-2026", false}, {"01-01-0000", false}, {"3-12-2026", false},
      {"03/12/2026", false}, {"03-12-26", false},   {"0a-12-2026", false},
  };
  for (const auto& [text, valid] : dates) EXPECT_EQ(bulletinview::isDateText(text), valid) << text;
}

}  // namespace
