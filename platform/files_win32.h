// What the Windows file layer shares with the rest of the Windows side.
#pragma once

#include <string>

#include "platform/failure.h"
#include "platform/system_calls.h"

namespace platform {

// What DOS reports for a Win32 error.
ErrorMessage dosMessageOf(unsigned long win32Error);

// The directory part of a Windows path, with its closing separator or drive
// colon, empty for a name in the current directory; and the name after it.
std::wstring directoryOf(const std::wstring& path);
std::wstring nameOf(const std::wstring& path);

// Removes the files beside target (a Windows path) that carry the name of
// one of its temporaries and that no run has open: each through the handle
// it was checked with, never a link, a directory or a file another handle
// holds. Under Wine nothing is removed, since Wine cannot tell a symbolic
// link from its target. Whatever cannot be listed or removed stays.
void removeLeftoverTemporaries(SystemCalls& calls, const std::wstring& target);

}  // namespace platform
