// Each program's usage and its manual page name the same options: an option
// added to one is missed in the other. A program with a usage and a page is
// one row of kPrograms.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bulletinview/options.h"
#include "logtally/command.h"
#include "platform/command_line.h"
#include "tallyclear/command.h"
#include "tallystats/formats.h"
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
    {"tallystats", tallystats::usageText()},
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

// The forms of a synopsis, one string each.
using Forms = std::vector<std::string>;

// The usage's synopsis: "Usage: PROGRAM ..." and each further form under it
// ("       PROGRAM ..."), a form's continued lines under its first option. Where
// a line is laid out otherwise, what is wrong.
Forms usageForms(std::string_view program, std::string_view usage, std::string& wrong) {
  const std::string head = "Usage: " + std::string(program);
  const std::string formStart = std::string(7, ' ') + std::string(program);
  const std::string continued(head.size() + 1, ' ');
  Forms forms;
  std::size_t start = 0;
  for (std::size_t end; start < usage.size(); start = end + 1) {
    end = usage.find('\n', start);
    if (end == std::string_view::npos) end = usage.size();
    std::string line(usage.substr(start, end - start));
    bool first = forms.empty();
    if (!first && !line.starts_with(" ")) break;  // the description
    if (line.find("   ", line.find_first_not_of(' ')) != std::string::npos)
      wrong += "blanks within the line, as of two lines run together: " + line + "\n";
    if (first ? line.starts_with(head + " ") || line == head
              : line.starts_with(formStart + " ") || line == formStart) {
      forms.push_back(line.substr(first ? 7 : formStart.size() - program.size()));
    } else if (!first && line.starts_with(continued) && line[continued.size()] != ' ') {
      forms.back() += line.substr(continued.size() - 1);
    } else {
      wrong += "neither a form nor a form's continuation: " + line + "\n";
    }
  }
  return forms;
}

// The manual page's synopsis: its forms, apart at each .br.
Forms manForms(const std::string& page) {
  Forms forms(1);
  std::size_t at = page.find(".SH SYNOPSIS\n");
  if (at == std::string::npos) return {};
  for (std::size_t start = page.find('\n', at) + 1, end; start < page.size(); start = end + 1) {
    end = page.find('\n', start);
    std::string line = page.substr(start, end - start);
    if (line.starts_with(".SH")) break;
    if (line == ".br") {
      forms.emplace_back();
    } else {
      forms.back() += manPageText(line) + " ";
    }
  }
  return forms;
}

bool within(const std::set<std::string>& these, const std::set<std::string>& in) {
  return missingFrom(these, in).empty();
}

// Each form of the usage stands on lines of its own and names options of one
// form of the manual page's synopsis; each form of the synopsis with options
// but --help and --version has a form of the usage.
TEST(UsageAndManPage, UsageIsLaidOutAsTheSynopsis) {
  for (const ProgramUsage& row : kPrograms) {
    SCOPED_TRACE(row.program);
    std::string wrong;
    Forms usage = usageForms(row.program, row.usage, wrong);
    EXPECT_EQ(wrong, "");
    Forms page = manForms(readManPage(row.program));
    ASSERT_FALSE(page.empty()) << "no SYNOPSIS in " << row.program << ".1";
    for (const std::string& form : usage) {
      bool found = false;
      for (const std::string& manForm : page) found |= within(optionsIn(form), optionsIn(manForm));
      EXPECT_TRUE(found) << "a form of the usage that no form of " << row.program
                         << ".1 has: " << form;
    }
    for (const std::string& manForm : page) {
      // The usage may give --help and --version among its options alone.
      if (within(optionsIn(manForm), {"--help", "--version"})) continue;
      bool found = false;
      for (const std::string& form : usage) found |= within(optionsIn(form), optionsIn(manForm));
      EXPECT_TRUE(found) << "a form of " << row.program << ".1 that the usage lacks: " << manForm;
    }
  }
}

// The layouts the check refuses: a form run into the one before, a form's
// two lines run together, a continuation out of its column.
TEST(UsageAndManPage, RunTogetherUsageLinesAreFound) {
  const std::string good =
      "Usage: prog [--a X]\n"
      "            [--b Y]\n"
      "       prog --c\n"
      "Description.\n";
  std::string wrong;
  EXPECT_EQ(usageForms("prog", good, wrong), (Forms{"prog [--a X] [--b Y]", "prog --c"}));
  EXPECT_EQ(wrong, "");
  for (const std::string& bad : std::vector<std::string>{
           "Usage: prog [--a X]\n            [--b Y]       prog --c\nDescription.\n",
           "Usage: prog [--a X]            [--b Y]\n       prog --c\nDescription.\n",
           "Usage: prog [--a X]\n      [--b Y]\nDescription.\n",
       }) {
    wrong.clear();
    usageForms("prog", bad, wrong);
    EXPECT_NE(wrong, "") << bad;
  }
}

// The words the check takes for options, and those it must not.
// The formats that tallystats' manual page names, in each synopsis that
// takes --format and where the option is described, are those of its table.
TEST(UsageAndManPage, TallystatsNamesTheFormatsOfItsTable) {
  const std::string page = manPageText(readManPage("tallystats"));
  for (bool ofHistory : {false, true}) {
    std::string forms = "[ --format=";
    std::string_view between;
    for (const tallystats::FormatForm& form : tallystats::kFormatForms) {
      if (ofHistory && !form.ofHistory) continue;
      forms.append(between).append(form.name);
      between = " | ";
    }
    forms += " ]";
    EXPECT_NE(page.find(forms), std::string::npos) << "the synopsis lacks " << forms;
  }
  const std::size_t option = page.find(".BI --format= FORMAT");
  ASSERT_NE(option, std::string::npos);
  const std::string described = page.substr(option, page.find(".TP", option) - option);
  for (const tallystats::FormatForm& form : tallystats::kFormatForms) {
    EXPECT_TRUE(described.find("\n.B " + std::string(form.name) + "\n") != std::string::npos ||
                described.find("\n.BR " + std::string(form.name) + " ") != std::string::npos)
        << "--format's description does not name " << form.name;
  }
}

TEST(UsageAndManPage, OptionsAreFoundByTheirSpelling) {
  EXPECT_EQ(optionsIn("  -h, --help   show (also -?, /?, /h, /help)\n  --color=WHEN  [--bbs NAME]"),
            (std::set<std::string>{"--bbs", "--color", "--help", "-?", "-h", "/?", "/h", "/help"}));
  EXPECT_EQ(optionsIn("a node number, -N1; MM-DD-YYYY, /dev/zero, and/or ---x - --"),
            std::set<std::string>{});
  EXPECT_EQ(optionsIn(manPageText(".BR \\-\\-help \", \" \\-h\n\\fB\\-\\-date\\fR=03\\-12")),
            (std::set<std::string>{"--date", "--help", "-h"}));
}

}  // namespace
