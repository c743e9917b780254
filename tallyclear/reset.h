#pragma once

#include "platform/host.h"

namespace tallyclear {

// One tallyclear run: banner, configuration, the zeroed statistics file.
int runTallyclear(platform::Host& host);

}  // namespace tallyclear
