// Implementation details. The configuration file is nothing but seven fields
// read one after another by the ordinary field rules, so its layout in lines
// is the operator's business: one field per line is usual, but a comma ends a
// field as well as a line end does, and an unquoted comma in the title shifts
// every later field by one. Anything after the seventh field is never read.
#include "textio/config.h"

namespace textio {

Config readConfig(platform::SystemCalls& calls, std::string_view fileName,
                  platform::ReadCheck check) {
  TextReader reader = openForReading(calls, fileName, check);
  return readConfig(reader);
}

Config readConfig(TextReader& reader) {
  Config config;
  config.titleText = reader.readField();
  config.spareText = reader.readField();
  config.spareNumber = reader.readNumber();
  config.statsPath = reader.readField();
  config.bulletinPath = reader.readField();
  config.saveMode = reader.readField();
  config.logPath = reader.readField();
  reader.close();
  return config;
}

}  // namespace textio
