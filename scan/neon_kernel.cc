// The 16-byte kernel with NEON on 32-bit ARM, whose baseline lacks it: this
// file alone is compiled with -mfpu=neon there (CMakeLists.txt), and the
// matcher takes it only where the processor has NEON (haveNeon). Every
// function of the kernel and of byte_vectors.h that it compiles is its own
// (sixteen_byte_kernel.h), so no NEON instruction reaches the other paths.
#include <cstddef>
#include <string_view>

#include "scan/line_matcher_passes.h"

#if LOGTALLY_HAVE_NEON_KERNEL

#if !defined(__ARM_NEON)
#error "neon_kernel.cc is compiled with NEON (-mfpu=neon) on 32-bit ARM"
#endif

#include "platform/processor.h"
#include "scan/sixteen_byte_kernel.h"

namespace scan::detail {

bool haveNeon() {
  static const bool supported = platform::processorHasNeon();
  return supported;
}

[[gnu::flatten]] void searchBatchNeon(MatcherState& state, int positions) {
  searchBatch<PortableKernel>(state, positions);
}

[[gnu::flatten]] std::size_t matchStretchNeon(LineMatcher& matcher, std::string_view text) {
  return matchStretch<PortableKernel>(matcher, text);
}

}  // namespace scan::detail

#endif
