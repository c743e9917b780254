# Cross build for 32-bit ARM Linux, hard float (Debian's armhf: ARMv7 with
# VFPv3-D16, NEON not assumed), with Debian's g++-arm-linux-gnueabihf;
# libraries of the target (MPFR: libmpfr-dev:armhf) come from multiarch.
# long double is the 64-bit double there, so the arithmetic is the MPFR
# form. The programs and the tests run under qemu-user:
#
#   cmake -S . -B build-armhf --toolchain cmake/arm-linux-gnueabihf.cmake
#   cmake --build build-armhf && (cd build-armhf && ctest)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
# As for ARM64 (cmake/aarch64-linux-gnu.cmake): the cross C library's own
# files first, not the host's LD_PRELOAD, and the loader started by its path. QEMU_CPU, where it is set,
# picks the emulated processor (cortex-a7,neon=off: one without NEON).
set(CMAKE_CROSSCOMPILING_EMULATOR
    qemu-arm -E LD_LIBRARY_PATH=/usr/arm-linux-gnueabihf/lib -U LD_PRELOAD
    /usr/arm-linux-gnueabihf/lib/ld-linux-armhf.so.3)
