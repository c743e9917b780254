// What bulletinview takes from the host besides the key wait (key_wait.h):
// its arguments, the bytes of the bulletin and the standard streams. Texts are UTF-8
// (arguments, terminal output) on every host, and reasons are given in the
// words of the C library ("No such file or directory").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_calls.h"

namespace platform {

// The arguments after the program name.
std::vector<std::string> viewerArguments(int argc, char** argv);

enum class ReadResult { Read, TooLarge, Failed };

// The whole file at path, a host path as given on the command line, into
// bytes: TooLarge past largest bytes (a pipe is read up to there), Failed
// with the reason when it cannot be read. Regular files, FIFOs and pipes are
// read (so "<(zcat ...)" and /dev/stdin work); devices and directories are
// refused before they are opened, since opening some devices does
// something. Opening never waits: a FIFO that has no writer reads as empty.
ReadResult readWholeFile(SystemCalls& calls, const std::string& path, std::size_t largest,
                         std::string& bytes, std::string& reason);

enum class WriteResult { Written, NobodyReading, Failed };

// All of bytes to the standard output. NobodyReading: a closed pipe. Failed:
// anything else (a full disk, an I/O error), with the reason.
WriteResult writeStandardOutput(std::string_view bytes, std::string& reason);
// What the standard error does not take is dropped: errors about errors have
// nowhere to go.
void writeStandardError(std::string_view bytes);

bool standardOutputIsTerminal();
bool standardInputIsTerminal();

// Runs body with the standard streams ready: a closed pipe is a write error
// like any other rather than the end of the process, and the terminal on the
// standard output takes ANSI sequences and UTF-8, put back as it was however
// the program ends. Returns body's status.
int runWithViewerHost(int (*body)(const std::vector<std::string>& args),
                      const std::vector<std::string>& args);

}  // namespace platform
