// Shared by the bulletin tests: bulletin copies built from a few slot
// counts, the bulletin written into memory, and its lines measured in the
// columns a caller sees (display codes left out).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "bulletin/activity_page.h"
#include "bulletin/summary_page.h"
#include "logtally/table_steps.h"
#include "textio/config.h"
#include "textio/text_writer.h"

namespace testing_support {

struct SlotCounts {
  int slot;
  float month;
  float yearToDate;  // as in the bulletin copy: the month included
};

inline board::StatTable copyOf(std::initializer_list<SlotCounts> counts) {
  board::StatTable copy;
  for (const SlotCounts& c : counts) {
    copy.monthCount[c.slot] = c.month;
    copy.yearToDateCount[c.slot] = c.yearToDate;
  }
  return copy;
}

inline textio::Config configTitled(std::string title) {
  textio::Config config;
  config.titleText = std::move(title);
  config.bulletinPath = "BULLETIN.BBS";
  return config;
}

inline std::string summaryPageOf(const board::StatTable& copy, const textio::Config& config,
                                 platform::CalendarDate today) {
  std::string bytes;
  textio::TextWriter writer = textio::memoryWriter(bytes);
  bulletin::writeSummaryPage(writer, copy, config, today);
  writer.close();
  return bytes;
}

// Both pages, as the run writes them into one file.
inline std::string bulletinOf(board::StatTable copy, const textio::Config& config,
                              platform::CalendarDate today) {
  std::string bytes;
  textio::TextWriter writer = textio::memoryWriter(bytes);
  bulletin::writeSummaryPage(writer, copy, config, today);
  bulletin::writeActivityPage(writer, copy, config);
  writer.close();
  return bytes;
}

// The lines without their CR LF; a text after the last CR LF is a line too.
inline std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// A written file against its recorded form (a golden bulletin, a
// statistics file, a screen), line by line first so that a failure names the
// line that differs, then byte for byte, line ends included.
inline void expectSameBytes(const std::string& written, const std::string& recorded,
                            const std::string& name) {
  ASSERT_FALSE(recorded.empty()) << name;
  std::vector<std::string> expected = linesOf(recorded);
  std::vector<std::string> actual = linesOf(written);
  EXPECT_EQ(actual.size(), expected.size()) << name;
  for (std::size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
    EXPECT_EQ(actual[i], expected[i]) << name << " line " << i + 1;
  }
  EXPECT_TRUE(written == recorded) << name;
}

// Columns as the caller's screen counts them: the host's display codes
// take none.
inline std::string visibleText(const std::string& line) {
  static const std::regex kDisplayCode("@[0-9A-F]{2}@|@CLS@|@BBS@|@DATE@|@PAUSE@");
  return std::regex_replace(line, kDisplayCode, "");
}

inline std::string readDataFile(const std::string& name) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace testing_support
