// The line matcher against its reference. countLine applies the keyword
// table to one whole line; the matcher, fed the same lines in pieces, must
// leave the table exactly as countLine line by line does, bit for bit, with
// each of its search kernels that this processor runs. The lines come from
// generated activity logs, from random bytes heavy in CR, LF, character 0 and
// character 26 read through the real reader in pieces as small as one
// character, and from lines split at every point. A few hand cases pin what
// the reference cannot show by itself: counts worked out from the rules for
// lines near the matcher's edges (the end of a line, a line longer than a
// batch, many lines in one batch).
#include "analyzer/line_matcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "analyzer/counted_texts.h"
#include "analyzer/line_rules.h"
#include "analyzer/progress_display.h"
#include "analyzer/scanner.h"
#include "board/slots.h"
#include "platform/screen.h"
#include "tests/support/stat_tables.h"
#include "tests/support/test_support.h"
#include "tests/support/text_files.h"
#include "textio/extended.h"
#include "textio/number_reading.h"
#include "textio/text_reader.h"
#include "tools/loggen/log_generator.h"

namespace {

using analyzer::SearchKernel;
using analyzer::StatTable;
using namespace std::string_literals;

// The search one position at a time, the 16-byte search, and the AVX2 or
// NEON one where the processor has it.
std::vector<SearchKernel> kernelsHere() {
  std::vector<SearchKernel> kernels = {SearchKernel::OnePosition, SearchKernel::Portable};
  SearchKernel fastest = analyzer::fastestKernel();
  if (fastest == SearchKernel::Avx2 || fastest == SearchKernel::Neon) kernels.push_back(fastest);
  return kernels;
}

std::string kernelName(SearchKernel kernel) {
  switch (kernel) {
    case SearchKernel::OnePosition:
      return "OnePosition";
    case SearchKernel::Portable:
      return "Portable";
    case SearchKernel::Avx2:
      return "Avx2";
    case SearchKernel::Neon:
      return "Neon";
  }
  return "?";
}

}  // namespace

namespace analyzer {
// Failures name the kernel.
void PrintTo(SearchKernel kernel, std::ostream* os) { *os << kernelName(kernel); }
}  // namespace analyzer

namespace {

// Counts that exercise the float rules when ones are added: a fraction, a
// negative, the end of exact whole numbers, one beyond it, a huge value.
StatTable awkwardStart() {
  StatTable table;
  for (int slot = 1; slot <= analyzer::kSlotCount; ++slot) {
    static const float kValues[] = {0.0f, 0.5f, -3.25f, 16777215.0f, 16777218.0f, 3e38f, 7.0f};
    table.monthCount[slot] = kValues[slot % 7];
    table.yearToDateCount[slot] = static_cast<float>(slot);
  }
  return table;
}

textio::TextReader trickleReader(const std::string& bytes, std::size_t step) {
  return textio::TextReader(platform::memoryInputFile(bytes, step));
}

// The reference: readLine and countLine, line by line.
StatTable countWithReference(const std::string& bytes, StatTable table) {
  textio::TextReader reader = textio::memoryReader(bytes);
  while (!reader.atEnd()) analyzer::countLine(reader.readLine(), table);
  return table;
}

struct MatcherRun {
  StatTable table;
  std::uint64_t bufferedLines = 0;  // lines matchBufferedLines counted
  std::uint64_t lines = 0;
};

// As the scan does it, reading a file that gives at most step bytes at a
// time, so that the reader's buffer ends anywhere: lines straight from the
// buffer where they lie whole in it, the others in the pieces the reader
// hands out (a line in one piece through matchLine). Written out here, not
// taken from analyzer/reader_lines.h, so that the scan's loop is not
// checked against itself.
MatcherRun runMatcher(const std::string& bytes, StatTable table, std::size_t step,
                      SearchKernel kernel) {
  textio::TextReader reader = trickleReader(bytes, step);
  auto matcher = std::make_unique<analyzer::LineMatcher>();
  MatcherRun run;
  analyzer::startMatching(*matcher, table);
  matcher->kernel = kernel;
  while (!reader.atEnd()) {
    std::size_t used = analyzer::matchBufferedLines(
        *matcher, reader.bufferedText(analyzer::LineMatcher::kStretch));
    if (used > 0) {
      reader.skipLines(used);
      run.bufferedLines += static_cast<std::uint64_t>(matcher->bufferedLines);
      run.lines += static_cast<std::uint64_t>(matcher->bufferedLines);
      continue;
    }
    ++run.lines;
    textio::LinePiece piece = reader.readLinePiece();
    if (piece.endsLine) {
      analyzer::matchLine(*matcher, piece.text);
      continue;
    }
    analyzer::startLine(*matcher);
    analyzer::matchLinePiece(*matcher, piece.text);
    while (!piece.endsLine) {
      piece = reader.readLinePiece();
      analyzer::matchLinePiece(*matcher, piece.text);
    }
    analyzer::endLine(*matcher);
  }
  analyzer::finishMatching(*matcher);
  run.table = table;
  return run;
}

StatTable countWithMatcher(const std::string& bytes, StatTable table, std::size_t step,
                           SearchKernel kernel) {
  return runMatcher(bytes, table, step, kernel).table;
}

// Each test runs with every kernel of kernelsHere().
class LineMatcher : public ::testing::TestWithParam<SearchKernel> {};

TEST_P(LineMatcher, AgreesWithCountLineOnGeneratedLogs) {
  const SearchKernel kernel = GetParam();
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    for (bool singleLine : {false, true}) {
      std::string log = loggen::generateLog({300 * 1024, seed, singleLine});
      std::string what = "seed " + std::to_string(seed) + (singleLine ? ", LF only" : "");
      StatTable want = countWithReference(log, StatTable{});
      // The generated log is meant to show every counted text.
      for (int slot : {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                       20, 21, 22, 23, 24, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 58, 59, 60}) {
        if (!singleLine) {
          EXPECT_GT(want.monthCount[slot], 0) << what << ": slot " << slot;
        }
      }
      ASSERT_TRUE(
          testing_support::sameTable(countWithMatcher(log, StatTable{}, 1 << 20, kernel), want))
          << what;
      ASSERT_TRUE(testing_support::sameTable(countWithMatcher(log, awkwardStart(), 1 << 20, kernel),
                                             countWithReference(log, awkwardStart())))
          << what + ", awkward start";
    }
  }
}

TEST_P(LineMatcher, AgreesWithCountLineOnRandomBytesInPiecesOfAnySize) {
  // Alphabets of whole texts, their fragments and the characters the reader
  // treats specially, so that texts are cut by line ends, zeros and piece
  // boundaries in every way.
  std::vector<std::string> texts;
  for (int text = 0; text < analyzer::kCountedTextCount; ++text) {
    texts.emplace_back(analyzer::countedText(static_cast<analyzer::CountedText>(text)));
  }
  const std::vector<std::string> specials = {"\r", "\n", "\r\n", "\n\r", std::string(1, '\0'),
                                             " ",  "0",  "7",    "23",   "] -",
                                             "-",  ".",  "&H",   "%"};
  std::mt19937_64 random(19940603);
  auto pickToken = [&](bool withEndOfFile) -> std::string {
    std::uint64_t kind = random() % 100;
    if (withEndOfFile && kind == 0) return "\x1A";
    if (kind < 30) return texts[random() % texts.size()];
    if (kind < 50) {
      const std::string& text = texts[random() % texts.size()];
      std::size_t cut = 1 + random() % (text.size() - 1);
      return random() % 2 ? text.substr(0, cut) : text.substr(cut);
    }
    if (kind < 80) return specials[random() % specials.size()];
    return std::string(1, static_cast<char>(random() % 256));
  };
  for (int round = 0; round < 60; ++round) {
    std::string bytes;
    std::size_t size = 1 + random() % 4000;
    while (bytes.size() < size) bytes += pickToken(round % 4 == 3);
    std::string what = "round " + std::to_string(round);
    StatTable want = countWithReference(bytes, awkwardStart());
    for (std::size_t step : {1u, 2u, 3u, 5u, 16u, 61u, 4096u}) {
      ASSERT_TRUE(testing_support::sameTable(
          countWithMatcher(bytes, awkwardStart(), step, GetParam()), want))
          << what + ", pieces of " + std::to_string(step);
    }
  }
}

// A line that a row's rule counts: its text with what the rule needs beside it.
std::string lineCountedBy(const analyzer::CountedTextRule& row) {
  using analyzer::countedText;
  std::string text(row.text);
  switch (row.rule) {
    case analyzer::CountingRule::Minutes:
      return text + " 45 " + std::string(countedText(analyzer::kTextWith));
    case analyzer::CountingRule::MinutesEnd:
      return std::string(countedText(analyzer::kTextLogged)) + " 45 " + text;
    case analyzer::CountingRule::Questionnaire:
      return text + " " + std::string(countedText(analyzer::kTextCompleted));
    case analyzer::CountingRule::Completion:
      return std::string(countedText(analyzer::kTextQues)) + " " + text;
    case analyzer::CountingRule::Plain:
    case analyzer::CountingRule::Hour:
      break;
  }
  return text;
}

// Every row of the counted texts' table, at every place of a 64-character
// block and at the end of a line, found by the matcher as countLine finds it:
// a text added to the table is searched for with the rest, or this fails.
TEST_P(LineMatcher, FindsEveryCountedTextWhereverItStands) {
  for (const analyzer::CountedTextRule& row : analyzer::kCountedTexts) {
    std::string log;
    for (std::size_t before = 0; before <= 70; ++before) {
      log += std::string(before, 'x') + lineCountedBy(row) + std::string(before % 3, 'y') + "\r\n";
    }
    const std::string what = "\"" + std::string(row.text) + "\"";
    StatTable want = countWithReference(log, StatTable{});
    ASSERT_GT(want.monthCount[row.slot], 0) << what << " counts nothing in its slot";
    for (std::size_t step : {61u, 1u << 20}) {
      ASSERT_TRUE(
          testing_support::sameTable(countWithMatcher(log, StatTable{}, step, GetParam()), want))
          << what << ", buffer of " << step;
    }
  }
}

TEST_P(LineMatcher, CountsMostLinesOfALogStraightFromTheBuffer) {
  std::string log = loggen::generateLog({300 * 1024, 4, false});
  MatcherRun run = runMatcher(log, StatTable{}, 64 * 1024, GetParam());
  ASSERT_TRUE(testing_support::sameTable(run.table, countWithReference(log, StatTable{})))
      << "generated log";
  if (GetParam() == SearchKernel::OnePosition) {
    // The reference takes every line through the batch.
    EXPECT_EQ(run.bufferedLines, 0u);
  } else {
    // All but the one line at each end of the buffer.
    EXPECT_GE(run.bufferedLines, run.lines - run.lines / 100) << run.lines << " lines";
  }
}

// Logs made to put the line rules at the edges of the reader's buffer and
// of a stretch: every buffer size from 1 to 40 and a few larger ones makes
// each line end, LF and character 0 or 26 fall at the end of one buffer and
// the start of the next.
TEST_P(LineMatcher, LinesFromTheBufferAgreeWithCountLineAtEveryBoundary) {
  const std::string stretchLong(analyzer::LineMatcher::kStretch - 3, 'x');
  const std::pair<const char*, std::string> logs[] = {
      {"CR LF", "07] - DROP\r\n08] - Mon\r\nLogged: 45 with\r\n09] - ANSI"},
      {"CR alone", "07] - DROP\r08] - Mon\rLogged: 45 with\r\r\r09] - ANSI\r"},
      // LF CR inside a line does not end it; CR LF CR LF are two line ends.
      {"LF CR", "07] - DROP\n\rDROP Sun\r\n\r\n\r\n10] - Sun\n\r\n\r11] - Mon\r"},
      {"LF at a line start", "07] - Tue\r\n\n\r08] - Tue\r\n\n\n\r\n\r12] - Wed\r\n"},
      {"zeros",
       "07] - DR\0OP\r\0\n08] - Mon\r\n\0\0\0"
       "09] - 12 with Logged:\r\n"s},
      {"zero between LF and CR", "07] - Sun\n\0\rThu\r\n08] - Fri\r\n"s},
      {"end mark", "07] - DROP\r\n08] - Mon\x1A\r\n09] - Sat\r\n"},
      {"end mark after CR", "07] - DROP\r\x1A\n09] - Sat\r\n"},
      {"lines as long as a stretch", "07] -" + stretchLong + "DROP\r\n08] - Mon" + stretchLong +
                                         "\r\n" + stretchLong + "1] - Logged: 5 with\r\n" +
                                         stretchLong + "Sat" + stretchLong + "\r\n"},
      {"no line end", "07] - DROP Logged: 1 with"},
      // The hour rule where "] -" is not right after two digits of an hour.
      {"other hour marks",
       "7] - Mon\r\n] - x\r\nab] - DROP\r\n99] - x\r\n-9] - x\r\n 5] - x\r\n12 ] - x\r\n"
       "12] -\r\n1] -\r\n08] - ] - twice\r\nxx08] - late\r\n3] -\r\n"},
      {"minutes",
       "Logged: 05 with with\r\n1 with Logged:\r\nwith Logged: 3 with\r\n"
       "Logged: -99with\r\nLogged:123 with\r\nLogged: x with\r\nLogged: 9E9with\r\n"
       "Logged: 1 2with\r\nLogged:\t45with\r\n"},
  };
  for (const auto& [name, log] : logs) {
    // Repeated, so that the same text stands at every offset of a stretch.
    std::string bytes;
    for (int i = 0; i < 7; ++i)
      bytes += log + "\r\n" + std::string(static_cast<std::size_t>(i), ' ');
    StatTable want = countWithReference(bytes, awkwardStart());
    std::vector<std::size_t> steps;
    for (std::size_t step = 1; step <= 40; ++step) steps.push_back(step);
    for (std::size_t step : {63u, 64u, 65u, 1000u, 8191u, 8192u, 8193u, 1u << 20}) {
      steps.push_back(step);
    }
    for (std::size_t step : steps) {
      ASSERT_TRUE(testing_support::sameTable(
          countWithMatcher(bytes, awkwardStart(), step, GetParam()), want))
          << std::string(name) + ", buffer of " + std::to_string(step);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST_P(LineMatcher, FindsTextsSplitAtEveryPoint) {
  const std::string lines[] = {
      "14] - Logged: 13:02-13:47 45 with 12 min left, Wed",
      "07] - CONNECT 14400 bps/ARQ MNP:YES ANSI NONE Questionnaire QUES2 completed",
      "with 99] - Logged: 12 with",
      "Phone number error, Wrong password, Newsletter file, BADNAMES.LST, off NORMALLY.",
      "xx user added message left Paged sysop MAIL.BAT RIP DOOR # Bulletin # Expire",
  };
  for (const std::string& line : lines) {
    StatTable want;
    analyzer::countLine(line, want);
    for (std::size_t first = 0; first <= line.size(); ++first) {
      for (std::size_t second = first; second <= line.size(); second += 7) {
        StatTable table;
        auto matcher = std::make_unique<analyzer::LineMatcher>();
        analyzer::startMatching(*matcher, table);
        matcher->kernel = GetParam();
        analyzer::startLine(*matcher);
        analyzer::matchLinePiece(*matcher, std::string_view(line).substr(0, first));
        analyzer::matchLinePiece(*matcher, std::string_view(line).substr(first, second - first));
        analyzer::matchLinePiece(*matcher, std::string_view(line).substr(second));
        analyzer::endLine(*matcher);
        analyzer::finishMatching(*matcher);
        ASSERT_TRUE(testing_support::sameTable(table, want))
            << line + " cut at " + std::to_string(first) + " and " + std::to_string(second);
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

// Every two characters a line can begin with, each followed by every tail
// of a small table: the hour rule on every start, the minutes read partly
// from the start, texts completed by it, the hour mark right after it and
// further on. Through the reader (lines from the buffer, a stretch at a time
// and so across stretches' ends, and the lines at the buffer's ends in
// pieces) and line by line through the batch, with each search, and
// compared with countLine a first character at a time, so that a failure
// names the starts it lies in. A character 26 ends what the reader reads and
// a piece holds no character 0: those starts go only the other way.
TEST_P(LineMatcher, AgreesWithCountLineOnEveryLineStart) {
  const std::string tails[] = {
      "",
      "] -",
      " ] -",
      "] - Logged: 5 with",
      "x] - Logged: 5 with",
      "] -x",
      "with Logged:",
      "5with Logged: ] -",
      " with Logged: ] -",
      "n] - Logged: 123 with",
      "OP ] - ES completed",
      "ith Logged:] -",
      "-] -] - QUES",
      "\t] - Logged:  9 with NONE ANSI",
  };
  for (int first = 0; first < 256; ++first) {
    std::string log;
    std::vector<std::string> lines;
    for (int second = 0; second < 256; ++second) {
      const std::string start = {static_cast<char>(first), static_cast<char>(second)};
      for (const std::string& tail : tails) {
        const std::string line = start + tail;
        if (start.find('\x1A') == std::string::npos) log += line + "\r\n";
        if (start.find('\0') == std::string::npos) lines.push_back(line);
      }
    }
    const std::string what = "lines beginning with character " + std::to_string(first);
    StatTable fromReader = countWithReference(log, awkwardStart());
    for (std::size_t step : {509u, 1u << 20}) {
      ASSERT_TRUE(testing_support::sameTable(
          countWithMatcher(log, awkwardStart(), step, GetParam()), fromReader))
          << what << ", read in pieces of " << step;
    }
    StatTable lineByLine = awkwardStart();
    for (const std::string& line : lines) analyzer::countLine(line, lineByLine);
    StatTable table = awkwardStart();
    auto matcher = std::make_unique<analyzer::LineMatcher>();
    analyzer::startMatching(*matcher, table);
    matcher->kernel = GetParam();
    for (const std::string& line : lines) analyzer::matchLine(*matcher, line);
    analyzer::finishMatching(*matcher);
    ASSERT_TRUE(testing_support::sameTable(table, lineByLine)) << what << ", line by line";
  }
}

struct HandCase {
  const char* name;
  std::vector<std::string> lines;
  std::map<int, float> counts;  // month counts afterwards, from a zero table
};
void PrintTo(const HandCase& c, std::ostream* os) { *os << c.name; }

class MatchedLines : public ::testing::TestWithParam<HandCase> {};

TEST_P(MatchedLines, AddTheseCounts) {
  const HandCase& c = GetParam();
  StatTable want;
  for (const auto& [slot, count] : c.counts) want.monthCount[slot] = count;
  for (SearchKernel kernel : kernelsHere()) {
    auto matcher = std::make_unique<analyzer::LineMatcher>();
    // A matcher that has counted a log before: what it kept of those lines
    // must not leak into the next log's.
    StatTable earlier;
    analyzer::startMatching(*matcher, earlier);
    matcher->kernel = kernel;
    for (int i = 0; i < 1000; ++i) analyzer::matchLine(*matcher, "77] - Logged: 59 with NONE");
    analyzer::finishMatching(*matcher);
    StatTable table;
    analyzer::startMatching(*matcher, table);
    matcher->kernel = kernel;
    for (const std::string& line : c.lines) analyzer::matchLine(*matcher, line);
    analyzer::finishMatching(*matcher);
    ASSERT_TRUE(testing_support::sameTable(table, want)) << c.name << ", " << kernelName(kernel);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, MatchedLines,
    ::testing::Values(
        // A text that ends the line ends where the batch has the line's zero.
        HandCase{"TextAtLineEnd", {"xDROP", "ANSI", "Sat"}, {{11, 1}, {33, 1}, {32, 1}}},
        HandCase{"TextCountsOncePerLine", {"Sun Sun Sunday DROP DROP"}, {{26, 1}, {11, 1}}},
        HandCase{"TwoTextsOneSlot", {"ANSI NONE 300 bps 1200 bps"}, {{33, 2}, {1, 2}}},
        // The first "with" counts even before "Logged:": 45 minutes.
        HandCase{"FirstWithBeforeLogged", {"x 45 with Logged: 10 with"}, {{22, 0.75f}}},
        // A first "with" at position 3 has no three characters before it;
        // the later one does not count instead.
        HandCase{"WithTooEarly", {"a with Logged: 30 with"}, {}},
        HandCase{"WithAtPositionFour", {"123with Logged:"}, {{22, 2.05f}}},
        HandCase{"LoggedWithoutWith", {"Logged: 45 minutes"}, {}},
        HandCase{"QuestionnaireNeedsBoth", {"QUES1", "completed", "completed QUES"}, {{20, 1}}},
        // Hours: digits, a blank before a digit, a letter (hour 0), hour 24
        // (no hour slot), a sign.
        HandCase{"HourSlots",
                 {"07] - a", " 7] - b", "ab] - c", "24] - d", "-5] - e", "23x] -"},
                 {{42, 2}, {35, 1}, {58, 1}}},
        // A line longer than a batch, with the longest text across the end
        // of its first part, all but its last character before it, and
        // "with" right after the end of the second part.
        HandCase{"LongLineAcrossBatches",
                 {std::string(analyzer::LineMatcher::kBatchSize - 18, 'x') + "Phone number error" +
                  std::string(analyzer::LineMatcher::kBatchSize - 25, 'y') + "Logged: 5 with"},
                 {{8, 1}, {22, 5.0f / 60}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The minutes rule through countLine, through the matcher's lines handed in
// one by one and through the lines it finds in the reader's buffer: each adds
// the same minutes to slot 22, or nothing. Only digits and blanks with a
// digit among them are minutes; every form the number rule would read in
// other ways is a caller's name, and counts nothing.
struct MinutesCase {
  const char* name;
  std::string line;
  int minutes;  // -1: nothing added
};
void PrintTo(const MinutesCase& c, std::ostream* os) { *os << c.name; }

class MinutesOnLine : public ::testing::TestWithParam<MinutesCase> {};

TEST_P(MinutesOnLine, AddTheseMinutesToTheHours) {
  const MinutesCase& c = GetParam();
  // Lines enough for the matcher to find them in the buffer.
  constexpr int kLines = 200;
  StatTable start;
  start.monthCount[board::kHoursOnLineSlot] = 2.5f;
  StatTable wantOne = start, want = start;
  float& hours = want.monthCount[board::kHoursOnLineSlot];
  for (int i = 0; i < kLines && c.minutes >= 0; ++i) {
    hours = static_cast<float>(textio::Extended(hours) +
                               textio::Extended(c.minutes) / textio::Extended(60.0));
    if (i == 0) wantOne = want;
  }
  StatTable counted = start;
  analyzer::countLine(c.line, counted);
  EXPECT_TRUE(testing_support::sameTable(counted, wantOne)) << "countLine";
  std::string log;
  for (int i = 0; i < kLines; ++i) log += c.line + "\r\n";
  for (SearchKernel kernel : kernelsHere()) {
    StatTable matched = start;
    auto matcher = std::make_unique<analyzer::LineMatcher>();
    analyzer::startMatching(*matcher, matched);
    matcher->kernel = kernel;
    for (int i = 0; i < kLines; ++i) analyzer::matchLine(*matcher, c.line);
    analyzer::finishMatching(*matcher);
    EXPECT_TRUE(testing_support::sameTable(matched, want)) << "matchLine, " << kernelName(kernel);
    MatcherRun buffered = runMatcher(log, start, 1 << 20, kernel);
    // The search one position at a time takes every line through matchLine.
    if (kernel != SearchKernel::OnePosition) {
      EXPECT_GT(buffered.bufferedLines, 0u) << kernelName(kernel);
    }
    EXPECT_TRUE(testing_support::sameTable(buffered.table, want))
        << "buffered lines, " << kernelName(kernel);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rule, MinutesOnLine,
    ::testing::Values(MinutesCase{"BlankThenTwoDigits", "Logged: 45 with", 45},
                      MinutesCase{"LastTwoOfThreeDigits", "Logged: 123 with", 23},
                      MinutesCase{"ThreeDigits", "Logged:123with", 123},
                      MinutesCase{"MostALineCanAdd", "Logged: 999with", 999},
                      MinutesCase{"BlanksAround", "Logged:  7 with", 7},
                      MinutesCase{"BlankBetweenDigits", "Logged: 1 2with", 12},
                      MinutesCase{"WithBeforeLogged", "ab 30 with Logged:", 30},
                      MinutesCase{"BlanksAlone", "Logged:    with", -1},
                      MinutesCase{"Minus", "Logged: -99with", -1},
                      MinutesCase{"Plus", "Logged: +45with", -1},
                      MinutesCase{"Point", "Logged: 12.5with", -1},
                      MinutesCase{"Exponent", "Logged: 9E9with", -1},
                      MinutesCase{"DoubleExponent", "Logged: 1D9with", -1},
                      MinutesCase{"Hexadecimal", "Logged: &HFwith", -1},
                      MinutesCase{"Octal", "Logged: &O7with", -1},
                      MinutesCase{"WholeSuffix", "Logged: 45%with", -1},
                      MinutesCase{"LongSuffix", "Logged: 45&with", -1},
                      MinutesCase{"SingleSuffix", "Logged: 45!with", -1},
                      MinutesCase{"DoubleSuffix", "Logged: 45#with", -1},
                      MinutesCase{"Letter", "Logged: 4x5with", -1},
                      MinutesCase{"TabBefore", "Logged:\t45with", -1},
                      MinutesCase{"TabAfter", "Logged: 45\twith", -1},
                      MinutesCase{"ByteAbove127",
                                  "Logged: 4\xB5"
                                  "5with",
                                  -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(LineMatcher, CountsThousandsOfLinesAcrossBatches) {
  // 3000 short lines and 3000 empty ones: both fill batches by their count.
  StatTable table;
  auto matcher = std::make_unique<analyzer::LineMatcher>();
  analyzer::startMatching(*matcher, table);
  matcher->kernel = GetParam();
  for (int i = 0; i < 3000; ++i) {
    analyzer::matchLine(*matcher, "09] - Mon");
    analyzer::startLine(*matcher);
    analyzer::endLine(*matcher);
  }
  analyzer::finishMatching(*matcher);
  StatTable want;
  want.monthCount[44] = 3000;
  want.monthCount[27] = 3000;
  ASSERT_TRUE(testing_support::sameTable(table, want)) << "6000 lines";
}

// The buffer offered while a line is open, with a text split around the
// offer: the buffer's lines must wait, and the open line keep what it found
// and its start, for the hour.
TEST_P(LineMatcher, LeavesTheBufferAloneWhileALineIsOpen) {
  StatTable table = awkwardStart();
  auto matcher = std::make_unique<analyzer::LineMatcher>();
  analyzer::startMatching(*matcher, table);
  matcher->kernel = GetParam();
  analyzer::matchLine(*matcher, "01] - Sat");
  analyzer::startLine(*matcher);
  analyzer::matchLinePiece(*matcher, "07] - Paged sysop Logged: 5 with DR");
  textio::TextReader reader = textio::memoryReader("08] - Mon\r\n09] - Tue\r\n");
  EXPECT_EQ(
      analyzer::matchBufferedLines(*matcher, reader.bufferedText(analyzer::LineMatcher::kStretch)),
      0u);
  EXPECT_EQ(matcher->bufferedLines, 0);
  analyzer::matchLinePiece(*matcher, "OP");
  analyzer::endLine(*matcher);
  analyzer::finishMatching(*matcher);
  StatTable want = awkwardStart();
  analyzer::countLine("01] - Sat", want);
  analyzer::countLine("07] - Paged sysop Logged: 5 with DROP", want);
  ASSERT_TRUE(testing_support::sameTable(table, want));
}

// finishMatching with a line still open counts it as endLine would have:
// one that ends with a text, and one longer than a batch, in pieces.
TEST_P(LineMatcher, FinishingEndsAnOpenLine) {
  const std::string lines[] = {
      "07] - Logged: 5 with DROP",
      "11] - " + std::string(analyzer::LineMatcher::kBatchSize + 5, 'x') + "Paged sysop",
  };
  for (const std::string& line : lines) {
    StatTable table = awkwardStart();
    auto matcher = std::make_unique<analyzer::LineMatcher>();
    analyzer::startMatching(*matcher, table);
    matcher->kernel = GetParam();
    analyzer::startLine(*matcher);
    for (std::size_t at = 0; at < line.size(); at += 1000) {
      analyzer::matchLinePiece(*matcher, std::string_view(line).substr(at, 1000));
    }
    analyzer::finishMatching(*matcher);
    StatTable want = awkwardStart();
    analyzer::countLine(line, want);
    ASSERT_TRUE(testing_support::sameTable(table, want)) << line.size() << " characters";
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, LineMatcher, ::testing::ValuesIn(kernelsHere()),
                         [](const auto& info) { return kernelName(info.param); });

TEST(AddOneRepeatedly, IsAddingOneAtATime) {
  auto oneAtATime = [](float value, std::uint64_t times) {
    for (std::uint64_t i = 0; i < times; ++i) {
      value = static_cast<float>(static_cast<textio::Extended>(value) + 1);
    }
    return value;
  };
  const float values[] = {0.0f,
                          -0.0f,
                          1.0f,
                          0.5f,
                          -0.5f,
                          -3.25f,
                          0.1f,
                          1e-40f,
                          8388607.5f,
                          -8388607.5f,
                          16777215.0f,
                          16777216.0f,
                          16777218.0f,
                          -16777218.0f,
                          33554430.0f,
                          3e38f,
                          std::numeric_limits<float>::infinity()};
  for (float value : values) {
    for (std::uint64_t times : {0u, 1u, 2u, 3u, 100u, 70000u, 3000000u}) {
      float got = analyzer::addOneRepeatedly(value, times);
      float want = oneAtATime(value, times);
      EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0)
          << value << " plus " << times << " ones: " << got << ", one at a time " << want;
    }
  }
}

// The table is worked out without dividing; a line's minutes must still add
// exactly what the division gives.
TEST(HoursOfMinutes, AreTheQuotientsByTheDivision) {
  for (int minutes = 0; minutes < 100; ++minutes) {
    textio::Extended divided = textio::Extended(minutes) / textio::Extended(60.0);
    EXPECT_TRUE(analyzer::kHoursOfMinutes[minutes] == divided)
        << minutes << " minutes: " << static_cast<double>(analyzer::kHoursOfMinutes[minutes]);
  }
}

// Every text of three characters against the rule in words: digits and
// blanks only, one digit at least, read by the number-reading rule.
TEST(MinutesBeforeWith, IsThePlainRuleOnEveryThreeCharacters) {
  char chars[3];
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      for (int c = 0; c < 256; ++c) {
        chars[0] = static_cast<char>(a);
        chars[1] = static_cast<char>(b);
        chars[2] = static_cast<char>(c);
        std::string_view text(chars, 3);
        int want = -1;
        if (text.find_first_not_of("0123456789 ") == std::string_view::npos &&
            text.find_first_of("0123456789") != std::string_view::npos) {
          textio::NumberReading reading = textio::readNumberRule(text);
          ASSERT_FALSE(reading.error) << a << " " << b << " " << c;
          want = static_cast<int>(reading.value);
          ASSERT_EQ(static_cast<double>(want), reading.value) << a << " " << b << " " << c;
        }
        ASSERT_EQ(analyzer::minutesBeforeWith(chars), want) << a << " " << b << " " << c;
      }
    }
  }
}

// Every text written on the bar's row, in order.
class BarRecorder : public platform::ScreenModel {
 public:
  void writeLine(std::string_view text, platform::LineKind kind) override {
    if (cursorRow() == 5) frames.emplace_back(text);
    ScreenModel::writeLine(text, kind);
  }
  std::vector<std::string> frames;
};

TEST(ScanActivityLog, CountsAndShowsProgressAsLineByLineDoes) {
  testing_support::ScratchDirectory dir;
  // A generated log with lines the reader's own rules must take: zeros, an
  // LF CR inside a line, a line longer than the reader's buffer, a CR LF
  // across the end of the first buffer, runs of empty lines ending in an LF
  // that belongs to the next line.
  std::string log = loggen::generateLog({200 * 1024, 7, false});
  log.insert(1000, "Mon\0DROP\n\rSat"s);
  std::string crLfs;
  for (int i = 0; i < 9000; ++i) crLfs += "\r\n";
  for (const std::string& lines :
       {std::string(20001, '\r') + "\n\n07 ] - Mon\r", crLfs + "\n\r7 ] - DROP\r",
        "\r\n\r\0\n\r\r\n\r\r\n\r\r\n\r\r\n\r\n12 ] - Sat\r"s}) {
    log.insert(log.find('\r', 2000 + log.size() / 8) + 1, lines);
  }
  log.insert(70000, std::string(100000, 'y') + "Logged: 9 with\r\n");
  std::size_t firstBufferEnd = 64 * 1024;
  log.insert(firstBufferEnd - 1, "DROP\r\n");
  dir.write("ACTIVITY.LOG", log);
  BarRecorder screen;
  analyzer::ProgressDisplay display{screen};
  analyzer::showStartScreen(display);
  StatTable table = awkwardStart();
  analyzer::scanActivityLog(platform::hostSystemCalls(), display, "ACTIVITY.LOG", table);
  ASSERT_TRUE(testing_support::sameTable(table, countWithReference(log, awkwardStart())))
      << "scanActivityLog";
  EXPECT_EQ(screen.rowText(5).substr(67, 5), "100% ");

  // The plain rule: an update after every line with the exact running count.
  BarRecorder reference;
  analyzer::ProgressDisplay referenceDisplay{reference};
  analyzer::showStartScreen(referenceDisplay);
  textio::TextReader reader = textio::memoryReader(log);
  std::uint64_t bytesRead = 0;
  while (!reader.atEnd()) {
    bytesRead += reader.readLine().size();
    analyzer::updateProgress(referenceDisplay, bytesRead, log.size());
  }
  analyzer::updateProgress(referenceDisplay, log.size(), log.size());
  EXPECT_GT(reference.frames.size(), 100u);
  EXPECT_EQ(screen.frames, reference.frames);
}

}  // namespace
