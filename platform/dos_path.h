// DOS paths on a host with one file tree. "\" and "/" both separate
// directories; a leading drive letter and its colon are dropped; a path that
// begins with a separator starts at the root, any other at the current
// directory. Names are bytes, matched as DOS matches them: each component is
// taken as written if it exists, otherwise by a case-insensitive (ASCII letters
// only) match in its directory, the first such entry in byte order. A name that
// matches nothing is kept as written, so a new file gets the name as written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/system_calls.h"

namespace platform {

// The checks DOS makes on the path text before the disk is touched, device
// names first: "Device unavailable", "Bad file name or number" (empty path),
// "Bad file name" (control characters, wildcards, a stray colon, or one of
// " + , ; < = > [ ] |). Nothing when the text is usable.
std::optional<ErrorMessage> checkDosPath(std::string_view dosPath);

// The host path that dosPath names, its existing components matched as above.
// Raises the message of checkDosPath first. A missing directory component, or
// one that is not a directory, raises "Path not found"; a directory that
// cannot be searched or listed, "Path/File access error". A missing last
// component is not an error here.
std::string resolveDosPath(SystemCalls& calls, std::string_view dosPath);

}  // namespace platform
