// The number text form decides the bytes of the statistics file and of every
// number in the bulletin, so each row below is worked out by hand from the
// seven-digit rule: the rounding at the eighth digit (also where it carries
// into a new digit), the edges between the plain and the exponent form, and
// the place of the sign.
#include "textio/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "textio/extended.h"

namespace {

using textio::Extended;
using textio::numberText;

float quotient(Extended a, Extended b) { return static_cast<float>(a / b); }

TEST(NumberText, FloatTable) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.0f, " 0 "},
      {-0.0f, " 0 "},
      {42.0f, " 42 "},
      {-42.0f, "-42 "},
      {1.5f, " 1.5 "},
      {0.5f, " .5 "},
      {-0.5f, "-.5 "},
      {0.0125f, " .0125 "},
      {quotient(20, 60), " .3333333 "},
      {quotient(1, 60), " 1.666667E-02 "},
      {quotient(-1, 60), "-1.666667E-02 "},
      {9999999.0f, " 9999999 "},
      {10000000.0f, " 1E+07 "},
      {12345678.0f, " 1.234568E+07 "},
      {1234566.5f, " 1234567 "},   // a tie at the eighth digit rounds up
      {1234567.0f, " 1234567 "},   // seven digits, no exponent yet
      {123456.7f, " 123456.7 "},   // 123456.703125: the point inside the digits
      {0.1234567f, " .1234567 "},  // seven digits after the point
      {1e-6f, " .000001 "},        // 9.99999997e-7: the carry makes a new leading digit
      {1e-7f, " .0000001 "},       // 1.00000001e-7: seven places after the point still plain
      {1e-8f, " 1E-08 "},          // one place too many
      {1e19f, " 1E+19 "},          // 9.9999999805e18 carries into 1E+19
      {100.0f, " 100 "},
      {1234.0f, " 1234 "},
      {std::numeric_limits<float>::max(), " 3.402823E+38 "},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45 "},
  };
  for (const Case& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

// Never produced by the programs; the text only has to be recognisable.
TEST(NumberText, NonFiniteFloats) {
  EXPECT_EQ(numberText(std::numeric_limits<float>::infinity()), " INF ");
  EXPECT_EQ(numberText(-std::numeric_limits<float>::infinity()), "-INF ");
  EXPECT_EQ(numberText(std::numeric_limits<float>::quiet_NaN()), " NAN ");
}

TEST(NumberText, SixteenBitIntegers) {
  EXPECT_EQ(numberText(std::int16_t{0}), " 0 ");
  EXPECT_EQ(numberText(std::int16_t{-5}), "-5 ");
  EXPECT_EQ(numberText(std::int16_t{32767}), " 32767 ");
  EXPECT_EQ(numberText(std::int16_t{-32768}), "-32768 ");
}

}  // namespace
