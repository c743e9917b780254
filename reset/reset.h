#pragma once

#include "platform/host.h"

namespace reset {

// One tallyclear run: banner, configuration, the zeroed statistics file.
int runTallyclear(platform::Host& host);

}  // namespace reset
