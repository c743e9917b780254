// The board lock's Windows side, for tests that hold it as another run would.
#pragma once

#include <string>
#include <string_view>

#include "platform/system_calls.h"

namespace platform {

// The path of the board lock's file for the statistics file at
// statsDosPath: beside the file that the path leads to once links,
// junctions, mapped drives and subst are followed, named after that file as
// it stands on disk. Empty where there is no directory to hold it. Raises
// "Too many files" where no handle is free for the search.
std::wstring boardLockPath(SystemCalls& calls, std::string_view statsDosPath);

}  // namespace platform
