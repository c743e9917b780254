#include "platform/processor.h"

#if defined(__arm__) && !defined(__aarch64__) && defined(__linux__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

namespace platform {

bool processorHasNeon() {
#if defined(__arm__) && !defined(__aarch64__) && defined(__linux__)
  return (getauxval(AT_HWCAP) & HWCAP_NEON) != 0;
#else
  return false;
#endif
}

}  // namespace platform
