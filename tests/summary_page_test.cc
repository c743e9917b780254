// Page one's figures, each checked in the line that shows it: shares of
// their block floored after the extended-precision product, the system use
// from the day of the month, the averages per call, the title. Whole pages,
// byte for byte, are in the golden bulletins of activity_page_test.cc.
#include "bulletin/summary_page.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/bulletins.h"

namespace {

using testing_support::configTitled;
using testing_support::copyOf;
using testing_support::linesOf;
using testing_support::summaryPageOf;
using testing_support::visibleText;

// Page one's lines as a caller sees them.
std::vector<std::string> pageOne(const board::StatTable& copy,
                                 platform::CalendarDate today = {2026, 3, 10}) {
  std::vector<std::string> lines = linesOf(summaryPageOf(copy, configTitled("Harbor"), today));
  EXPECT_EQ(lines.size(), 23u);
  for (std::string& line : lines) line = visibleText(line);
  return lines;
}

// Whether a line shows label as a whole label: after a blank, a frame
// character or the line's start, and before a blank or the line's end (so
// that "Calls" is not the heading "Calls:").
bool showsLabel(const std::string& line, std::string_view label) {
  for (std::size_t at = line.find(label); at != std::string::npos; at = line.find(label, at + 1)) {
    bool startsField = at == 0 || !std::isalnum(static_cast<unsigned char>(line[at - 1]));
    std::size_t end = at + label.size();
    if (startsField && (end == line.size() || line[end] == ' ')) return true;
  }
  return false;
}

// The row that shows label, the first after the line that shows the heading
// section ("Calls:", "Current Month:", "Logon Failure:", "Logoff:",
// "Average Call:"); "" for a label that only one row shows. A label that
// two rows show ("Downloads", "Messages", "Uploads") needs its section.
std::string row(const std::vector<std::string>& lines, std::string_view section,
                std::string_view label) {
  std::size_t from = 0;
  if (!section.empty()) {
    while (from < lines.size() && lines[from].find(section) == std::string::npos) ++from;
    if (from == lines.size()) {
      ADD_FAILURE() << "page one has no section " << section;
      return "";
    }
  }
  std::vector<std::size_t> rows;
  for (std::size_t n = from; n < lines.size(); ++n) {
    if (showsLabel(lines[n], label)) rows.push_back(n);
  }
  if (rows.empty() || (section.empty() && rows.size() > 1)) {
    ADD_FAILURE() << "page one has " << rows.size() << " rows labelled " << label
                  << (section.empty() ? "" : " in ") << section;
    return "";
  }
  return lines[rows.front()];
}
std::string row(const std::vector<std::string>& lines, std::string_view label) {
  return row(lines, "", label);
}

// Columns 35 to 38 of a left-panel row: the share and "%".
std::string shareColumns(const std::string& visibleLine) {
  return visibleLine.size() >= 38 ? visibleLine.substr(34, 4) : "";
}

// Columns 62 to 76 of a right-panel row: its month figure, a blank, its
// year-to-date figure in 9.
std::string rightFigures(const std::string& visibleLine) {
  return visibleLine.size() >= 76 ? visibleLine.substr(61, 15) : "";
}

TEST(SummaryPage, SharesAreFlooredAfterTheExtendedProduct) {
  struct ShareCase {
    int count;
    const char* shown;
  };
  // Doubles would give 53, 59 and 28.
  const ShareCase cases[] = {{53, " 52%"}, {59, " 58%"}, {29, " 29%"}, {100, "100%"}, {0, "  0%"}};
  for (const ShareCase& c : cases) {
    float rest = static_cast<float>(100 - c.count);
    // The password failures, against a failure total of 100.
    board::StatTable failures = copyOf({{7, 0, float(c.count)}, {8, 0, rest}});
    EXPECT_EQ(shareColumns(row(pageOne(failures), "Password")), c.shown) << c.count << " failures";
    // The 9600 bps calls, against a speed total of 100.
    board::StatTable speeds = copyOf({{3, 0, float(c.count)}, {5, 0, rest}});
    EXPECT_EQ(shareColumns(row(pageOne(speeds), "9600")), c.shown) << c.count << " calls";
    // The dropped calls, against a logoff total of 100.
    board::StatTable logoffs = copyOf({{11, 0, float(c.count)}, {10, 0, rest}});
    EXPECT_EQ(shareColumns(row(pageOne(logoffs), "Dropped")), c.shown) << c.count << " logoffs";
  }
}

TEST(SummaryPage, SystemUseIsThisMonthsHoursOverTheDaysSoFar) {
  struct UseCase {
    platform::CalendarDate today;
    float monthHours;
    const char* shown;  // columns 54 to 57 of its row
  };
  const UseCase cases[] = {
      {{2026, 3, 2}, 12, " 25%"},    // 12 of 48 hours
      {{2026, 3, 1}, 2.5f, " 10%"},  // 10.4 floored
      {{2026, 1, 31}, 744, "100%"},  // every hour of January
      {{2026, 3, 10}, 0, "  0%"},
  };
  for (const UseCase& c : cases) {
    board::StatTable copy = copyOf({{22, c.monthHours, c.monthHours}});
    std::string use = row(pageOne(copy, c.today), "System Use");
    EXPECT_EQ(use.size() >= 57 ? use.substr(53, 4) : "", c.shown) << c.monthHours << " hours";
  }
}

TEST(SummaryPage, AveragesPerCall) {
  // Month: 2.5 hours over 10 calls, 25 downloads, 9 uploads, 31 messages.
  // Year to date: 9 hours over 40 calls (13.5 minutes), 30, 80, 41.
  board::StatTable copy =
      copyOf({{22, 2.5f, 9}, {25, 10, 40}, {16, 25, 30}, {24, 9, 80}, {17, 31, 41}});
  std::vector<std::string> lines = pageOne(copy);
  EXPECT_EQ(rightFigures(row(lines, "Time On (Min)")), "   15        13");
  EXPECT_EQ(rightFigures(row(lines, "Average Call:", "Downloads")), "    2         0");
  EXPECT_EQ(rightFigures(row(lines, "Average Call:", "Uploads")), "    0         2");
  EXPECT_EQ(rightFigures(row(lines, "Average Call:", "Messages")), "    3         1");
  // The same labels above, among the month's counters: the counts themselves.
  EXPECT_EQ(rightFigures(row(lines, "Current Month:", "Downloads")), "   25        30");
  EXPECT_EQ(rightFigures(row(lines, "Current Month:", "Uploads")), "    9        80");
  EXPECT_EQ(rightFigures(row(lines, "Current Month:", "Messages")), "   31        41");
}

TEST(SummaryPage, TitleLineHoldsAtMostEightCharactersOfTheTitle) {
  const std::pair<const char*, const char*> cases[] = {
      {"Zed", "Zed"}, {"Harbor Lights Online", "Harbor L"}, {"", ""}, {"Lighthou", "Lighthou"}};
  for (const auto& [title, shown] : cases) {
    std::string page = summaryPageOf(board::StatTable{}, configTitled(title), {2026, 3, 5});
    EXPECT_EQ(linesOf(page).front(),
              std::string("@CLS@@0B@@BBS@@0E@ Ravendolquist v1.0  ") + shown + " - @DATE@ @0B@");
  }
}

TEST(SummaryPage, EndsWithThePauseLineAndLeavesTheFileOpen) {
  std::string bytes;
  textio::TextWriter writer = textio::memoryWriter(bytes);
  bulletin::writeSummaryPage(writer, board::StatTable{}, configTitled("Harbor"), {2026, 3, 5});
  writer.writeText("more");
  writer.close();
  ASSERT_GE(bytes.size(), 13u);
  EXPECT_EQ(bytes.substr(bytes.size() - 13), "@PAUSE@\r\nmore");
}

}  // namespace
