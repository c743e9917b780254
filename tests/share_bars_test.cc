// The wide bar (66 cells to the group, excess floored) and the hour cell (28
// cells, excess rounded halves to even) from their shares. Each case gives
// the shares as count of total and the bar text worked out by hand; the
// test writes the routine's whole output, field padding and "│" included.
#include "bulletin/share_bars.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/failure.h"
#include "platform/files.h"
#include "textio/text_writer.h"

namespace {

std::string upper(int n) { return std::string(n, '\xDF'); }  // ▀
std::string lower(int n) { return std::string(n, '\xDC'); }  // ▄

struct BarCase {
  const char* what;
  float monthCount, monthTotal, yearToDateCount, yearToDateTotal;
  std::string barText;
};

std::string padded(const std::string& text, std::size_t width) {
  std::string field = text.substr(0, width);
  field.resize(width, ' ');
  return field;
}

TEST(WriteShareBar, DrawsBothSharesOnSixtySixCells) {
  const BarCase cases[] = {
      {"m = y = 1/4: 16.5 goes to the even 16", 1, 4, 1, 4, "@25@" + upper(16) + "@05@"},
      {"m = y = 3/4: 49.5 goes to the even 50", 3, 4, 3, 4, "@25@" + upper(50) + "@05@"},
      {"m = 1/2, y = 1/4: excess 16.5 floored", 1, 2, 1, 4,
       "@25@" + upper(16) + "@05@" + upper(16)},
      {"m = 1/4, y = 1/2", 1, 4, 1, 2, "@25@" + upper(16) + "@02@" + lower(16)},
      {"m = 3/10, y = 1/10: 6.6 and 13.2", 3, 10, 1, 10, "@25@" + upper(7) + "@05@" + upper(13)},
      {"m = 1/10, y = 3/10", 1, 10, 3, 10, "@25@" + upper(7) + "@02@" + lower(13)},
      {"empty month: 0.25 x 66 = 16.5 floored", 0, 0, 10, 40, "@25@@02@" + lower(16)},
      {"every call of the group: 74 characters cut to 72", 7, 7, 40, 40, "@25@" + upper(66) + "@0"},
      {"empty group: only the two codes", 0, 0, 0, 0, "@25@@05@"},
  };
  for (const BarCase& c : cases) {
    std::string bytes;
    textio::TextWriter writer = textio::memoryWriter(bytes);
    float monthTotal = c.monthTotal;
    float yearToDateTotal = c.yearToDateTotal;
    bulletin::writeShareBar(writer, c.monthCount, c.yearToDateCount, monthTotal, yearToDateTotal);
    writer.close();
    EXPECT_EQ(bytes, padded(" " + c.barText, 73) + "@0B@\xB3 \r\n") << c.what;
  }
}

TEST(WriteShareBar, EmptyTotalIsReplacedForTheRestOfTheGroup) {
  std::string bytes;
  textio::TextWriter writer = textio::memoryWriter(bytes);
  float monthTotal = 0;
  float yearToDateTotal = 40;
  bulletin::writeShareBar(writer, 0, 10, monthTotal, yearToDateTotal);
  EXPECT_EQ(monthTotal, 0.000001f);
  EXPECT_EQ(yearToDateTotal, 40.0f);

  float negativeTotal = -3;
  float zeroTotal = 0;
  bulletin::writeShareBar(writer, 0, 0, negativeTotal, zeroTotal);
  EXPECT_EQ(negativeTotal, 0.000001f);
  EXPECT_EQ(zeroTotal, 0.000001f);
}

TEST(WriteHourBar, DrawsBothSharesOnTwentyEightCellsAndLeavesTheLineOpen) {
  const BarCase cases[] = {
      {"m = 3/10, y = 1/10: 2.8 and 5.6 both rounded", 3, 10, 1, 10,
       "@25@" + upper(3) + "@05@" + upper(6)},
      {"m = 1/10, y = 3/10", 1, 10, 3, 10, "@25@" + upper(3) + "@02@" + lower(6)},
      {"1 call of 56: half a cell goes to the even 0", 1, 56, 1, 56, "@25@@05@"},
      {"3 calls of 56: 1.5 goes to 2", 3, 56, 3, 56, "@25@" + upper(2) + "@05@"},
      {"every call: 36 characters cut to 31", 9, 9, 40, 40, "@25@" + upper(27)},
      {"no calls yet: the totals divide as 0", 0, 0, 0, 0, "@25@@05@"},
  };
  for (const BarCase& c : cases) {
    std::string bytes;
    textio::TextWriter writer = textio::memoryWriter(bytes);
    bulletin::writeHourBar(writer, c.monthCount, c.yearToDateCount, c.monthTotal,
                           c.yearToDateTotal);
    writer.close();
    EXPECT_EQ(bytes, padded(c.barText, 31) + "@0B@\xB3 ") << c.what;
  }
}

// An output file that fails on its first write: the bar that makes the
// writer flush carries the label of the part that was writing.
class FullDisk final : public platform::OutputFile {
 public:
  void write(const char*, std::size_t) override {
    platform::raise(platform::ErrorMessage::DiskFull);
  }
  void commit() override {}
};

TEST(BarLabels, FailuresCarryThePartOfTheBar) {
  struct LabelCase {
    const char* what;
    bool wide;
    float monthCount, monthTotal, yearToDateCount, yearToDateTotal;
    platform::ErrorMessage message;
    int label;
  };
  using platform::ErrorMessage;
  // A month share of a million (1 of the 0.000001 stand-in) makes a common
  // length beyond the whole-number range.
  const LabelCase cases[] = {
      {"wide bar, shares", true, 1, 0, 1, 0, ErrorMessage::Overflow, 4200},
      {"wide bar, equal shares", true, 1, 2, 1, 2, ErrorMessage::DiskFull, 4210},
      {"wide bar, month share greater", true, 2, 2, 1, 2, ErrorMessage::DiskFull, 4220},
      {"wide bar, year share greater", true, 1, 2, 2, 2, ErrorMessage::DiskFull, 4240},
      {"hour bar, shares", false, 2000, 1, 2000, 1, ErrorMessage::Overflow, 4400},
      {"hour bar, equal shares", false, 1, 2, 1, 2, ErrorMessage::DiskFull, 4410},
      {"hour bar, month share greater", false, 2, 2, 1, 2, ErrorMessage::DiskFull, 4420},
      {"hour bar, year share greater", false, 1, 2, 2, 2, ErrorMessage::DiskFull, 4440},
  };
  for (const LabelCase& c : cases) {
    textio::TextWriter writer(std::make_unique<FullDisk>());
    // One byte short of a full buffer: the bar's first byte forces a write.
    writer.writeText(std::string(511, 'x'));
    try {
      float monthTotal = c.monthTotal;
      float yearToDateTotal = c.yearToDateTotal;
      if (c.wide) {
        bulletin::writeShareBar(writer, c.monthCount, c.yearToDateCount, monthTotal,
                                yearToDateTotal);
      } else {
        bulletin::writeHourBar(writer, c.monthCount, c.yearToDateCount, monthTotal,
                               yearToDateTotal);
      }
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const platform::Failure& failure) {
      EXPECT_EQ(failure.message, c.message) << c.what;
      EXPECT_EQ(failure.label, c.label) << c.what;
    }
  }
}

}  // namespace
