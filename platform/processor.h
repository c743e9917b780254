// What the processor offers beyond the build's baseline, where the compiler
// cannot tell by itself (x86-64's are read by __builtin_cpu_supports).
#pragma once

namespace platform {

// Whether a 32-bit ARM processor runs NEON instructions, as the kernel says
// (Linux's HWCAP_NEON); false on every other processor and host.
bool processorHasNeon();

// How many processors this process may run on (its affinity, where the host
// has one); at least 1.
int usableProcessors();

}  // namespace platform
