// One run of bulletinview: the command line, the bulletin read, the screens
// laid out and written to the standard output or saved to the --output file.
#pragma once

#include <string>
#include <vector>

#include "platform/system_calls.h"

namespace bulletinview {

// args without the program name; every file goes through calls. Returns
// the exit status.
int runViewer(platform::SystemCalls& calls, const std::vector<std::string>& args);

}  // namespace bulletinview
