// The two programs, run at library level with a test's host.
#pragma once

#include "logtally/run.h"
#include "platform/host.h"
#include "tallyclear/reset.h"

namespace testing_support {

enum class Program { Logtally, Tallyclear };

inline int runProgram(Program program, platform::Host& host) {
  return program == Program::Logtally ? logtally::runLogtally(host)
                                      : tallyclear::runTallyclear(host);
}

}  // namespace testing_support
