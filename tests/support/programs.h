// The two programs, run at library level with a test's host.
#pragma once

#include "analyzer/run.h"
#include "platform/host.h"
#include "reset/reset.h"

namespace testing_support {

enum class Program { Logtally, Tallyclear };

inline int runProgram(Program program, platform::Host& host) {
  return program == Program::Logtally ? analyzer::runLogtally(host) : reset::runTallyclear(host);
}

}  // namespace testing_support
