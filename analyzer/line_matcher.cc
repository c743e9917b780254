// The line matcher's calls that choose a kernel, and its state's lifetime.
// Its other files: batch_search.cc (the lines handed in, through the batch),
// line_matcher_passes.h (the state and the passes that both vector kernels
// run), avx2_kernel.cc, neon_kernel.cc and portable_kernel.cc (the kernels,
// sixteen_byte_kernel.h the 16-byte one), fingerprints.h
// (the texts' fingerprints for the searches), and line_rules.h (the rules of
// a line's own characters).
#include "analyzer/line_matcher.h"

#include <memory>
#include <string_view>

#include "analyzer/line_matcher_passes.h"
#include "analyzer/line_rules.h"

namespace analyzer {

using detail::MatcherState;

LineMatcher::LineMatcher() = default;
LineMatcher::~LineMatcher() = default;

SearchKernel fastestKernel() {
  if constexpr (detail::kHaveAvx2Kernel) {
    if (detail::haveAvx2()) return SearchKernel::Avx2;
  }
  if constexpr (detail::kHaveNeonKernel) {
    if (detail::haveNeon()) return SearchKernel::Neon;
  }
  return SearchKernel::Portable;
}

void startMatching(LineMatcher& matcher, StatTable& table) {
  if (!matcher.state) {
    matcher.state = std::make_unique<MatcherState>();
    clearHourCache(matcher.state->hours);
    matcher.lineLengths = matcher.state->lineLengths.data();
  }
  MatcherState& state = *matcher.state;
  state.table = &table;
  state.minutesInOrder = matcher.minutesInOrder;
  matcher.kernel = fastestKernel();
  state.pendingOnes.fill(0);
  state.batchLength = 0;
  state.lineCount = 0;
  state.lineOpen = false;
  matcher.lineLength = 0;
  state.found.fill(0);
  state.skip.fill(0);
}

std::size_t matchBufferedLines(LineMatcher& matcher, std::string_view text) {
  MatcherState& state = *matcher.state;
  matcher.bufferedLines = 0;
  matcher.bufferedLength = 0;
  // An open line's texts wait in the batch for the rest of it, which the
  // lines here would come before.
  if (matcher.kernel == SearchKernel::OnePosition || text.empty() || state.lineOpen) return 0;
  // The lines already in the batch come first: slot 22 adds up in line order.
  if (state.lineCount > 0) detail::countBatch(matcher, false);
  if constexpr (detail::kHaveAvx2Kernel) {
    if (matcher.kernel == SearchKernel::Avx2) return detail::matchStretchAvx2(matcher, text);
  }
  if constexpr (detail::kHaveNeonKernel) {
    if (matcher.kernel == SearchKernel::Neon) return detail::matchStretchNeon(matcher, text);
  }
  return detail::matchStretchPortable(matcher, text);
}

void finishMatching(LineMatcher& matcher) {
  MatcherState& state = *matcher.state;
  if (state.lineOpen) endLine(matcher);
  detail::countBatch(matcher, false);
  StatTable& table = *state.table;
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    table.monthCount[slot] = addOneRepeatedly(table.monthCount[slot], state.pendingOnes[slot]);
    state.pendingOnes[slot] = 0;
  }
}

}  // namespace analyzer
