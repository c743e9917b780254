// The number-reading rule turns the texts of the log, the statistics file and
// the configuration into numbers. The table covers the shapes a number can
// take (ignored characters anywhere, sign, point, both exponent letters, hex
// and octal), where reading stops, the suffixes and their checks, the 64-bit
// range, and correct rounding when the digits run far beyond what is kept.
#include "textio/number_reading.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "platform/failure.h"

namespace {

using platform::ErrorMessage;
using textio::readNumberRule;

TEST(NumberReadingRule, Values) {
  struct Case {
    std::string text;
    double value;
  };
  const Case cases[] = {
      {" 1 2", 12},
      {"-3.5E2x", -350},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {".", 0},
      {"\t+ 7\r\n", 7},
      {"- 0", 0},
      {".5", 0.5},
      {"1.5.3", 1.5},
      {"2e-2", 0.02},
      {"1d3", 1000},
      {"1E", 1},
      {"1E+", 1},
      {"1e2e3", 100},
      {"12,34", 12},
      {"007", 7},
      {"&H1F", 31},
      {"&hff", 255},
      {"& H 1 0", 16},
      {"&O17", 15},
      {"&17", 15},
      {"&18", 1},
      {"&H", 0},
      {"&", 0},
      {"&HFFFFFFFFFFFFFFFFFF", 0x1p72},  // 2^72 - 1 rounds up to 2^72
      {"12%", 12},
      {"-32768%", -32768},
      {"12 %", 12},
      {"40000&", 40000},
      {"1.5!", 1.5},
      {"1.5#", 1.5},
      {"5%%", 5},
      {"1.7976931348623157E308", DBL_MAX},
      {"1E-400", 0},
      {"4.9E-324", 0x1p-1074},
      {"1E-99999999999999999999", 0},
      {"0E99999999999999999999", 0},
      // 2^53 + 1 is halfway between two doubles and goes to the even one...
      {"9007199254740993", 9007199254740992.0},
      // ...unless a nonzero digit follows, however far beyond the kept digits.
      {"9007199254740993." + std::string(1000, '0') + "1", 9007199254740994.0},
      {"0." + std::string(1000, '0') + "1E1005", 10000},
      {std::string(2000, '0') + "1" + std::string(20, '0'), 1e20},
  };
  for (const Case& c : cases) {
    textio::NumberReading reading = readNumberRule(c.text);
    EXPECT_FALSE(reading.error) << c.text.substr(0, 40);
    EXPECT_EQ(reading.value, c.value) << c.text.substr(0, 40);
    if (c.value == 0) {
      EXPECT_FALSE(std::signbit(reading.value)) << c.text.substr(0, 40) << " gives -0";
    }
  }
}

TEST(NumberReadingRule, Errors) {
  struct Case {
    std::string text;
    ErrorMessage message;
  };
  const Case cases[] = {
      {"1.5%", ErrorMessage::TypeMismatch},
      {"40000%", ErrorMessage::TypeMismatch},
      {"32768%", ErrorMessage::TypeMismatch},
      {"-32769%", ErrorMessage::TypeMismatch},
      {"1.5 %", ErrorMessage::TypeMismatch},
      {"2.5&", ErrorMessage::TypeMismatch},
      {"1E309", ErrorMessage::Overflow},
      {"-1.8E308", ErrorMessage::Overflow},
      {"1E99999999999999999999", ErrorMessage::Overflow},
      {"&H1" + std::string(300, '0'), ErrorMessage::Overflow},
      {std::string(400, '9'), ErrorMessage::Overflow},
  };
  for (const Case& c : cases) {
    textio::NumberReading reading = readNumberRule(c.text);
    EXPECT_EQ(reading.error, c.message) << c.text.substr(0, 40);
  }
}

TEST(NumberReadingRule, ReadNumberTextRaises) {
  EXPECT_EQ(textio::readNumberText(" 42 "), 42);
  try {
    textio::readNumberText("1E400");
    FAIL() << "no failure";
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(failure.message, ErrorMessage::Overflow);
    EXPECT_EQ(failure.label, 0);
  }
}

// Fed one character at a time, the scan says when the rest no longer matters.
TEST(NumberReadingRule, ScanStopsAtTheFirstCharacterThatCannotContinue) {
  textio::NumberScan scan;
  EXPECT_TRUE(textio::scanNumberChar(scan, '4'));
  EXPECT_TRUE(textio::scanNumberChar(scan, ' '));
  EXPECT_TRUE(textio::scanNumberChar(scan, '2'));
  EXPECT_FALSE(textio::scanNumberChar(scan, 'x'));
  EXPECT_FALSE(textio::scanNumberChar(scan, '9'));
  EXPECT_EQ(textio::numberScanResult(scan).value, 42);
}

}  // namespace
