// The 16-byte kernel's entry points on every processor: SSE2 on x86-64,
// NEON on ARM64, plain code elsewhere (sixteen_byte_kernel.h).
#include <cstddef>
#include <string_view>

#include "scan/line_matcher_passes.h"
#include "scan/sixteen_byte_kernel.h"

namespace scan::detail {

[[gnu::flatten]] void searchBatchPortable(MatcherState& state, int positions) {
  searchBatch<PortableKernel>(state, positions);
}

[[gnu::flatten]] std::size_t matchStretchPortable(LineMatcher& matcher, std::string_view text) {
  return matchStretch<PortableKernel>(matcher, text);
}

}  // namespace scan::detail
