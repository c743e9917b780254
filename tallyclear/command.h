// What tallyclear's help says of it.
#pragma once

#include "platform/command_line.h"

namespace tallyclear {

// Describes tallyclear to the platform's command-line code as one constant: name, purpose, exit
// statuses and the refusal of other arguments. Being inline, it stays a single object however many
// sources include it.
inline constexpr platform::Command kCommand{
    "tallyclear",
    "Starts the statistics afresh: writes the statistics file named in field 4\n"
    "of STATCFG.ZOV, read from the current directory, with all 70 counters 0\n"
    "for the month and for the year to date, and creates it when it is missing.\n"
    "The counts it held are gone. No other file is changed.\n",
    "Exit status: 0 when the file has been written, 1 after a failure, which is\n"
    "reported on standard output, 2 for an argument it does not take.\n",
    platform::OtherArguments::Refuse};

}  // namespace tallyclear
