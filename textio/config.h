#pragma once

#include <string>
#include <string_view>

#include "platform/system_calls.h"
#include "textio/text_reader.h"

namespace textio {

// The seven fields of the configuration file, in file order.
struct Config {
  std::string titleText;
  std::string spareText;
  float spareNumber = 0;
  std::string statsPath;
  std::string bulletinPath;
  std::string saveMode;
  std::string logPath;
};

// Reads the configuration file of that name from the current directory. A
// program that writes the board reads it with ReadCheck::Configuration, so
// that a run by root reads only a file that nobody else could change.
Config readConfig(platform::SystemCalls& calls, std::string_view fileName,
                  platform::ReadCheck check = platform::ReadCheck::None);
// Reads the seven fields from an open reader and closes it.
Config readConfig(TextReader& reader);

}  // namespace textio
