// The host of a real run: the host file system, the console on the standard
// output (drawn with ANSI sequences on a terminal that can show the screen,
// plain message lines otherwise), the local date and the keyboard.
#pragma once

#include <string_view>

#include "platform/host.h"

namespace platform {

// Builds the standard host, runs body with it and leaves the terminal in a
// usable state (colours reset, cursor below what was drawn). Returns body's status.
int runWithStandardHost(int (*body)(Host& host));

// The standard streams take bytes as they are: no line end is changed on the
// way (Windows' text mode would write LF as CR LF). Called before anything
// is written to them.
void useBinaryStandardStreams();

// What a host's runWithStandardHost found out about its standard output.
struct StandardOutput {
  bool showsScreen;  // a terminal that can show the screen
  void (*write)(std::string_view bytes);
  bool (*consoleIsInteractive)();
};

// The part of runWithStandardHost that every host shares: body runs with the
// screen drawn on output, or with plain lines there, and a drawn screen is
// finished however body ends.
int runOnStandardOutput(int (*body)(Host& host), const StandardOutput& output);

}  // namespace platform
