// Each program's usage and its manual page name the same options: an option
// added to one is missed in the other. A program with a usage and a page is
// one row of kPrograms.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include "bulletinview/options.h"
#include "logtally/command.h"
#include "platform/command_line.h"
#include "tallyclear/command.h"
#include "tallystats/options.h"

namespace {

struct ProgramUsage {
  const char* program;  // its manual page is man/PROGRAM.1
  std::string usage;
};

const ProgramUsage kPrograms[] = {
    {"logtally", platform::usageText(logtally::kCommand)},
    {"tallyclear", platform::usageText(tallyclear::kCommand)},
    {"bulletinview", std::string(bulletinview::kUsage)},
    {"tallystats", std::string(tallystats::kUsage)},
};

bool isLowerOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Whether a word is an option's spelling: --name, -x or /name (the DOS form;
// also -? and /?). "-N1", "MM-DD-YYYY" and "/dev/zero" are not.
bool isOption(std::string_view word) {
  if (word.size() > 2 && word.substr(0, 2) == "--") {
    for (char c : word.substr(2)) {
      if (!isLowerOrDigit(c) && c != '-') return false;
    }
    return word[2] != '-';
  }
  if (word.size() == 2 && word[0] == '-')
    return (word[1] >= 'a' && word[1] <= 'z') || word[1] == '?';
  if (word.size() >= 2 && word[0] == '/') {
    if (word == "/?") return true;
    for (char c : word.substr(1)) {
      if (c < 'a' || c > 'z') return false;
    }
    return true;
  }
  return false;
}

// The options a text names, its words split at blanks and punctuation (an
// option's value after "=" is not part of it).
std::set<std::string> optionsIn(std::string_view text) {
  std::set<std::string> options;
  std::string word;
  auto endWord = [&] {
    if (isOption(word)) options.insert(word);
    word.clear();
  };
  for (char c : text) {
    if (std::string_view(" \t\n,;:.()[]|\"=").find(c) != std::string_view::npos) {
      endWord();
    } else {
      word += c;
    }
  }
  endWord();
  return options;
}

// A manual page's source as its reader sees the words: "\-" is a hyphen,
// font changes ("\fB") and "\&" vanish.
std::string manPageText(const std::string& source) {
  std::string text;
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (source[i] == '\\' && i + 1 < source.size()) {
      char next = source[i + 1];
      if (next == '-') {
        text += '-';
        ++i;
        continue;
      }
      if (next == '&') {
        ++i;
        continue;
      }
      if (next == 'f' && i + 2 < source.size()) {
        i += 2;
        continue;
      }
    }
    text += source[i];
  }
  return text;
}

std::string readManPage(const std::string& program) {
  std::ifstream in(std::string(MAN_PAGE_DIR) + "/" + program + ".1", std::ios::binary);
  EXPECT_TRUE(in) << "no manual page man/" << program << ".1";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string missingFrom(const std::set<std::string>& these, const std::set<std::string>& in) {
  std::string missing;
  for (const std::string& option : these) {
    if (!in.count(option)) missing += " " + option;
  }
  return missing;
}

TEST(UsageAndManPage, NameTheSameOptions) {
  for (const ProgramUsage& row : kPrograms) {
    std::set<std::string> usage = optionsIn(row.usage);
    std::set<std::string> page = optionsIn(manPageText(readManPage(row.program)));
    EXPECT_TRUE(usage.count("--help") && usage.count("--version")) << row.program;
    EXPECT_EQ(missingFrom(usage, page), "")
        << "in the usage of " << row.program << ", not in " << row.program << ".1";
    EXPECT_EQ(missingFrom(page, usage), "")
        << "in " << row.program << ".1, not in the usage of " << row.program;
  }
}

// The words the check takes for options, and those it must not.
TEST(UsageAndManPage, OptionsAreFoundByTheirSpelling) {
  EXPECT_EQ(optionsIn("  -h, --help   show (also -?, /?, /h, /help)\n  --color=WHEN  [--bbs NAME]"),
            (std::set<std::string>{"--bbs", "--color", "--help", "-?", "-h", "/?", "/h", "/help"}));
  EXPECT_EQ(optionsIn("a node number, -N1; MM-DD-YYYY, /dev/zero, and/or ---x - --"),
            std::set<std::string>{});
  EXPECT_EQ(optionsIn(manPageText(".BR \\-\\-help \", \" \\-h\n\\fB\\-\\-date\\fR=03\\-12")),
            (std::set<std::string>{"--date", "--help", "-h"}));
}

}  // namespace
