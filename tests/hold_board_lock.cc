// hold_board_lock STATS-PATH: holds the board lock of the statistics file
// STATS-PATH (a DOS path, taken from the current directory as a run takes
// it) the way a run of logtally holds it, until standard input ends. Says
// "held" on standard output once it holds it. The whole-system tests use it
// to keep a run of the service waiting, through whatever lock the programs
// take.
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "platform/board_lock.h"
#include "platform/failure.h"
#include "platform/system_calls.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: hold_board_lock STATS-PATH <CONTROL\n", stderr);
    return 2;
  }
  platform::SystemCalls calls;
  try {
    platform::BoardLock lock =
        platform::lockBoard(calls, argv[1], std::chrono::seconds(60), [](bool) {});
    if (!lock.held()) {
      std::fputs("hold_board_lock: this file system has no board lock\n", stderr);
      return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
  } catch (const platform::Failure& failure) {
    std::fprintf(stderr, "hold_board_lock: the lock failed (error %d)\n",
                 static_cast<int>(failure.message));
    return 1;
  }
  return 0;
}
