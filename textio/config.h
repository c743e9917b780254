#pragma once

#include <string>

#include "platform/system_calls.h"
#include "textio/text_reader.h"

namespace textio {

// The seven fields of "STATCFG.ZOV", in file order.
struct Config {
  std::string titleText;
  std::string spareText;
  float spareNumber = 0;
  std::string statsPath;
  std::string bulletinPath;
  std::string saveMode;
  std::string logPath;
};

inline constexpr char kConfigFileName[] = "STATCFG.ZOV";

// Reads "STATCFG.ZOV" from the current directory.
Config readConfig(platform::SystemCalls& calls);
// Reads the seven fields from an open reader and closes it.
Config readConfig(TextReader& reader);

}  // namespace textio
