// What logtally's help says of it.
#pragma once

#include "platform/command_line.h"

namespace logtally {

// Adjacent literals join into one, so only the commas separate the four values: name, description,
// exit status text and the rule for other arguments. The line breaks in the text are written by
// hand. The two exit statuses are those runLogtally returns.
inline constexpr platform::Command kCommand{
    "logtally",
    "Counts the BBS activity log into the board's monthly and year-to-date\n"
    "statistics and writes the statistics bulletin for callers. The BBS host\n"
    "starts it between callers; everything it needs comes from STATCFG.ZOV in\n"
    "the current directory.\n"
    "\n"
    "Files it changes: the bulletin (field 5 of STATCFG.ZOV), written afresh by\n"
    "every complete run, and the statistics file (field 4), saved on every run\n"
    "with save mode D and otherwise on the first day of a month. The activity\n"
    "log (field 7) is only read.\n",
    "Exit status: 0 after a complete run, 1 after a failure, which is reported\n"
    "on standard output.\n",
    platform::OtherArguments::Ignore};

}  // namespace logtally
