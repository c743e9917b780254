// The command line of bulletinview.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace bulletinview {

// Printed unchanged for --help. The defaults it names are set in Options and the size limit in
// run.cc, so a change there must be repeated here.
inline constexpr std::string_view kUsage =
    "Usage: bulletinview [--html] [--color=auto|always|never] [--date MM-DD-YYYY]\n"
    "                    [--bbs NAME] [--output FILE] [BULLETIN]\n"
    "Shows a bulletin file as the BBS host shows it to callers: on the terminal\n"
    "(80 columns, ANSI colours on a terminal) or, with --html, as one HTML page\n"
    "on standard output. Without BULLETIN it shows the bulletin that STATCFG.ZOV\n"
    "in the current directory names (field 5), found as logtally finds it.\n"
    "\n"
    "  --html                write an HTML page instead of terminal text\n"
    "  --color=WHEN          colours on the terminal: auto (when standard output\n"
    "                        is a terminal, the default), always or never\n"
    "  --date MM-DD-YYYY     the date that @DATE@ shows (default: today)\n"
    "  --bbs NAME            the board name that @BBS@ shows (default: BBS),\n"
    "                        also the page's title (default: the title in\n"
    "                        STATCFG.ZOV for its bulletin, else the file name)\n"
    "  --output FILE         write to FILE instead of standard output, replacing\n"
    "                        it whole only when all is written (a temporary\n"
    "                        beside it, renamed over it; its mode is kept)\n"
    "  --help                show this help and exit\n"
    "  --version             show the version and exit\n"
    "\n"
    "Exit status: 0 when the file was shown (also to a reader that stopped\n"
    "reading), 1 when it or STATCFG.ZOV cannot be read, it is larger than\n"
    "16 MiB or the output cannot be written (FILE is then left as it was),\n"
    "2 for a bad command line.\n";

// Auto gives colours only when the text goes to a terminal, so not with --output; Always gives
// them there too. HTML output ignores the choice.
enum class ColorChoice { Auto, Always, Never };

// The initial values are the defaults for options that were not given.
struct Options {
  // Acted on before version and before any file is read, but only once the whole command line has
  // parsed: "--help --nosuch" is still an error.
  bool help = false;
  bool version = false;
  bool html = false;
  ColorChoice color = ColorChoice::Auto;
  std::optional<std::string> date;    // "mm-dd-yyyy", checked
  std::string boardName = "BBS";      // as given (UTF-8)
  // Tells a given "--bbs BBS" from the default of the same text: only a given name takes
  // precedence over the configured title on the HTML page.
  bool boardNamed = false;            // by --bbs
  std::string file;                   // empty: the configured bulletin
  // Never an empty string when set by parseOptions, which refuses an empty FILE.
  std::optional<std::string> output;  // a host path; none: standard output
};

// Holds either options or an error. Callers test options; error is empty on success.
struct ParsedOptions {
  std::optional<Options> options;
  std::string error;  // why there are none
};

// args without the program name.
ParsedOptions parseOptions(std::span<const std::string_view> args);

// Whether text is a real calendar date written "mm-dd-yyyy", years 1 to 9999.
bool isDateText(std::string_view text);

}  // namespace bulletinview
