// The board's history on disk (board/history.h gives its bytes): found
// beside the statistics file by the DOS lookup, read whole with the
// statistics file it goes with, and started with its header alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "board/history.h"
#include "platform/system_calls.h"

namespace board {

struct HistoryFile {
  std::string path;        // the DOS path, as historyPathOf gives it
  std::string bytes;       // the history as read
  std::string statsBytes;  // the statistics file as read with it
  History history;         // its committed rows
};

// The history of the statistics file at statsPath, where the board keeps
// one. A file of its name that does not begin as a history is not one:
// warning then says so, in one line without a line end, and there is none.
// Raises the failure of a file that is there and cannot be read.
std::optional<HistoryFile> findHistory(platform::SystemCalls& calls, std::string_view statsPath,
                                       std::string& warning);

// Creates the history of statsPath holding its header alone. False, with
// nothing written, where a file of its name is there already.
bool startHistory(platform::SystemCalls& calls, std::string_view statsPath);

}  // namespace board
