// Statistics tables compared whole. A failing comparison names the first few
// slots that differ, with both counts, and says how many more there are, so
// that one wrong slot gives a few lines of output; used with ASSERT_TRUE, it
// also ends the test there instead of repeating itself for every later case.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <iomanip>
#include <sstream>

#include "logtally/table_steps.h"

namespace testing_support {

// Bit for bit, element 0 included: -0 and 0 would not be the same file
// content, and a NaN is the same as itself.
inline testing::AssertionResult sameTable(const board::StatTable& got,
                                          const board::StatTable& want) {
  constexpr int kShown = 3;
  auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  std::ostringstream differences;
  differences << std::setprecision(9);
  int differing = 0;
  for (int slot = 0; slot <= board::kSlotCount; ++slot) {
    bool month = same(got.monthCount[slot], want.monthCount[slot]);
    bool year = same(got.yearToDateCount[slot], want.yearToDateCount[slot]);
    if (month && year) continue;
    if (++differing > kShown) continue;
    differences << "\n  slot " << slot << ":";
    if (!month) {
      differences << " month count " << got.monthCount[slot] << ", wanted "
                  << want.monthCount[slot];
    }
    if (!year) {
      differences << (month ? "" : ";") << " year-to-date count " << got.yearToDateCount[slot]
                  << ", wanted " << want.yearToDateCount[slot];
    }
  }
  if (differing == 0) return testing::AssertionSuccess();
  if (differing > kShown) differences << "\n  and " << differing - kShown << " more slots";
  return testing::AssertionFailure() << differing << " slots differ:" << differences.str();
}

}  // namespace testing_support
