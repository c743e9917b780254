// The arithmetic type of every float calculation: the x87 80-bit extended
// format with a 64-bit significand, rounding to nearest-even after each
// operation. Counts are stored as 32-bit floats and some constants as 64-bit
// floats; widening either into Extended is exact, so a calculation written as
// Extended(a) / Extended(b) * Extended(c) rounds exactly where the bulletin's
// figures expect it to (53 of 100 gives a share of 52, not 53).
#pragma once

#include <cfloat>
#include <limits>

namespace textio {

using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64 && LDBL_MANT_DIG == 64,
              "long double must be the 80-bit extended type with a 64-bit significand");
static_assert(std::numeric_limits<Extended>::max_exponent == 16384,
              "long double must have the 15-bit exponent of the 80-bit extended type");
static_assert(FLT_EVAL_METHOD == 0 || FLT_EVAL_METHOD == 2,
              "float and double operations must not be evaluated in an unknown precision");

}  // namespace textio
