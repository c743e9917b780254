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

// Removes name in parent, a directory with everything it holds, never
// following a link; false with the reason of the first entry that stays.
bool removeWhole(int parent, const std::string& name, std::string& reason);

// Removes what steps that were killed left in board: taken requests and
// markers' temporaries (board_names.h). Only one step serves a board at a
// time, so none of them is in use. The reasons of those that stay.
std::vector<std::string> removeLeftovers(int board);

// Whether a request stands in board, whatever its kind.
bool requestWaiting(int board);

}  // namespace service
