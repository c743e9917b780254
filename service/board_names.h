// The names through which the board and its service speak, in the board's
// directory: 8.3 names that DOS can write and test.
#pragma once

#include <array>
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

}  // namespace service
