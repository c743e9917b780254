// The standard host with its standard output redirected, the same on both
// hosts: a run that draws the screen and writes a report, and the plain
// lines it leaves there.
#pragma once

#include <string>

#include "platform/host.h"
#include "platform/screen.h"

namespace testing_support {

// 7 when the host gives a date and, the output being redirected, no
// interactive console.
inline int drawScreenAndReport(platform::Host& host) {
  host.console.clearScreen();
  host.console.setColors(platform::kLightCyan, platform::kBlack);
  host.console.writeLine("TALLIVOX by Zarvoquint ", platform::LineKind::Message);
  host.console.writeLine(std::string(80, '\xC4'));
  host.console.placeCursor(9, 5);
  host.console.writeLine("Scanning: ACTIVITY.001", platform::LineKind::Message);
  host.console.writeReport("\r\nFile not found in line 1010\r\n");
  if (host.consoleIsInteractive()) return 9;
  platform::CalendarDate today = host.today();
  return today.month >= 1 && today.month <= 12 && today.day >= 1 ? 7 : 8;
}

// What drawScreenAndReport leaves on a redirected output: the message lines
// as plain lines (no CR added before an LF), then the report.
inline const std::string kRedirectedScreenAndReport =
    "TALLIVOX by Zarvoquint\nScanning: ACTIVITY.001\n\r\nFile not found in line 1010\r\n";

}  // namespace testing_support
