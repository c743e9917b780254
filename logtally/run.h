#pragma once

#include "platform/host.h"

namespace logtally {

// One logtally run from start screen to closing message; returns the exit status.
int runLogtally(platform::Host& host);

}  // namespace logtally
