// What the POSIX file layer shares with the rest of the POSIX side (the
// board lock): host paths, where files.h speaks of DOS ones. The Windows side
// has its own (files_win32.h).
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/system_calls.h"

namespace platform {

// The file that a save through dosPath replaces: the path resolved and its
// symbolic links followed to their final target, which need not exist.
std::string saveTarget(SystemCalls& calls, std::string_view dosPath);

// The directory that holds the host path: "." for a bare name.
std::string containingDirectory(const std::string& hostPath);
// The last component of the host path.
std::string fileName(const std::string& hostPath);

// What DOS reports when a file cannot be opened or created for writing, or
// a directory on its way opened.
ErrorMessage createFailure(int error);

// The permission bits a plain create gives a new file: 0666 less the umask.
mode_t newFileMode();

// Removes the regular files beside target that carry the name of one of its
// temporaries (in the writer's form for this directory: temporary_names.h)
// and that no live run holds: each is removed only once its flock has been
// taken without waiting, and only if its name still holds the file locked.
// Whatever cannot be listed, opened, locked or removed stays.
void removeLeftoverTemporaries(SystemCalls& calls, const std::string& target);

}  // namespace platform
