#include "board/history_file.h"

#include <memory>

#include "platform/files.h"

namespace board {

namespace {

std::string wholeInput(platform::InputFile& file) {
  std::string bytes;
  char block[16384];
  for (std::size_t got; (got = file.read(block, sizeof block)) > 0;) bytes.append(block, got);
  return bytes;
}

}  // namespace

std::optional<HistoryFile> findHistory(platform::SystemCalls& calls, std::string_view statsPath,
                                       std::string& warning) {
  HistoryFile found;
  found.path = historyPathOf(statsPath);
  std::unique_ptr<platform::InputFile> file = platform::openInputFileIfPresent(calls, found.path);
  if (!file) return std::nullopt;
  found.bytes = wholeInput(*file);
  file.reset();
  if (!beginsAsHistory(found.bytes)) {
    warning = found.path + " does not begin as a history: it is left alone, and no history is kept";
    return std::nullopt;
  }
  found.statsBytes = wholeInput(*platform::openInputFile(calls, statsPath));
  found.history = readHistory(found.bytes, statsDigest(found.statsBytes));
  return found;
}

bool startHistory(platform::SystemCalls& calls, std::string_view statsPath) {
  const std::string path = historyPathOf(statsPath);
  if (platform::openInputFileIfPresent(calls, path)) return false;
  const std::string header = historyHeader();
  std::unique_ptr<platform::OutputFile> file = platform::createOutputFile(calls, path);
  file->write(header.data(), header.size());
  file->commit();
  return true;
}

}  // namespace board
