// The names through which the board and its service speak, in the board's
// directory: 8.3 names that DOS can write and test.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace service {

// The board asks for a run by writing one of these (an emulator may write
// the name in lower case).
inline constexpr std::array<std::string_view, 2> kRequestNames = {"TALLY.REQ", "tally.req"};
// Written when a run has ended, complete or failed: one CR LF line.
inline constexpr std::string_view kDoneMarker = "TALLY.END";
// Written beside the done marker after a failed or refused run, so that a
// batch file can test the outcome with IF EXIST.
inline constexpr std::string_view kFailureMarker = "TALLY.ERR";

// The service's own names beside those, which start nothing and which the
// board never reads:
// - a taken request, renamed aside: "." + its name + "." + its inode number
//   in decimal, and where that name is taken already "." + kAsideRandom
//   random letters and digits after it;
// - a marker's temporary: "." + the marker's name + "." + kTemporaryRandom
//   random letters and digits.
inline constexpr std::size_t kAsideRandom = 8;
inline constexpr std::size_t kTemporaryRandom = 12;

std::string takenRequestName(std::string_view request, ino_t inode);
std::string markerTemporaryStem(std::string_view marker);
// Whether entry has the form of a taken request or of a marker's temporary.
bool isServiceLeftover(std::string_view entry);

}  // namespace service
