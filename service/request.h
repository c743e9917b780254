// Taking the board's request. A request is taken by renaming it aside in the
// board's directory (".TALLY.REQ.<inode>"), which works whatever the board
// or another writer made of the name: a file, a FIFO, a link or a directory.
// Once renamed it no longer starts the service; what was renamed is then
// removed where it can be, a directory with what it holds.
#pragma once

#include <string>
#include <vector>

namespace service {

struct RequestTaking {
  // The requests that could not be renamed, each with its reason: nothing
  // can answer those while they stand.
  std::vector<std::string> untaken;
  // Taken requests that could not be removed, each with its reason; they
  // stand aside and start nothing.
  std::vector<std::string> leftAside;
};

// Takes every request in the directory open as board.
RequestTaking takeRequests(int board);

// Whether a request stands in board, whatever its kind.
bool requestWaiting(int board);

}  // namespace service
