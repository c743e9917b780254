// The markers that answer the board (TALLY.END, TALLY.ERR), written in a
// directory that other accounts may change (a board shared with its group,
// mode 2775), so every step acts through descriptors and never by a name
// that someone else can swap: the text goes into a new temporary created
// O_EXCL under a random name (".TALLY.END.<random>"), is synced, gets its
// mode through the descriptor and is renamed into place. A marker name that
// holds a link is replaced as a name; one that holds a directory or a FIFO is
// left alone, with the reason.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace service {

// The points of a marker's writing at which another account may act.
enum class MarkerStep { Created, Written, ModeSet };
// Called after each of those steps: a test's seam, empty in the service.
using MarkerWatch = std::function<void(MarkerStep)>;

// Writes text as the marker name in the directory open as board, mode 0644;
// false with the reason where it stays unwritten.
bool writeMarker(int board, std::string_view name, std::string_view text, std::string& reason,
                 const MarkerWatch& watch = {});

// Removes the marker name from board; true where none is left or there was
// none, false with the reason where something else stays under the name.
bool removeMarker(int board, std::string_view name, std::string& reason);

}  // namespace service
