# Cross build for ARM64 Linux with Debian's g++-aarch64-linux-gnu; libraries
# of the target (MPFR: libmpfr-dev:arm64) come from multiarch. The programs
# and the tests run under qemu-user:
#
#   cmake -S . -B build-arm64 --toolchain cmake/aarch64-linux-gnu.cmake
#   cmake --build build-arm64 && (cd build-arm64 && ctest)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# The cross C library's loader takes that library's own files first: with
# libc6:arm64 also installed (MPFR brings it), it would otherwise mix the two
# builds, and a program that starts a thread hangs. The host's LD_PRELOAD
# (faketime's, which sets the emulator's clock and so the program's) is
# not the target's, and its loader would only complain about it. The loader
# is started by its path, not found through qemu's -L, which would also take
# every absolute path that exists in the cross root, "/" itself among them,
# from there: a root run's walk from "/" would then start in the wrong tree.
set(CMAKE_CROSSCOMPILING_EMULATOR
    qemu-aarch64 -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib -U LD_PRELOAD
    /usr/aarch64-linux-gnu/lib/ld-linux-aarch64.so.1)
