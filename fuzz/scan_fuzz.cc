// A whole scan of arbitrary bytes as an activity log: scanActivityLog over a
// real file must count exactly what the straightforward oracle counts, which
// splits the bytes into lines with the reference reader and applies
// countLine to each whole line; the finished scan shows 100 %. So must the
// scan of the same bytes in pieces on three threads, pieces of 1 to 48
// bytes (the first byte says), so that every odd place falls at a piece's
// start or end.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "analyzer/piece_scan.h"
#include "analyzer/progress_display.h"
#include "analyzer/scanner.h"
#include "analyzer/stat_table.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/reference_text_reader.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/system_calls.h"

namespace {

std::string& directory() {
  static std::string path;
  return path;
}

void removeScratch() {
  std::remove((directory() + "/ACTIVITY.LOG").c_str());
  ::rmdir(directory().c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/logtally-scan-fuzz-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) std::abort();
  directory() = pattern;
  std::atexit(removeScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string log(reinterpret_cast<const char*>(data), size);
  std::string path = directory() + "/ACTIVITY.LOG";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(log.data(), 1, log.size(), file) != log.size() ||
      std::fclose(file) != 0) {
    std::abort();
  }

  platform::ScreenModel screen;
  analyzer::ProgressDisplay display{screen};
  analyzer::StatTable scanned;
  for (int slot = 1; slot <= analyzer::kSlotCount; ++slot) scanned.yearToDateCount[slot] = 7;
  analyzer::StatTable expected = scanned;
  analyzer::StatTable inPieces = scanned;

  std::optional<platform::ErrorMessage> error = fuzzing::failureOf(
      [&] { analyzer::scanActivityLog(platform::hostSystemCalls(), display, path, scanned); });
  if (error) fuzzing::mismatch("the scan failed: " + fuzzing::messageName(error));

  analyzer::ScanSpread spread;
  spread.threads = 3;
  spread.threshold = 0;
  spread.pieceSize = 1 + (size > 0 ? data[0] % 48 : 0);
  std::unique_ptr<platform::InputFile> memoryLog = platform::memoryInputFile(log);
  error = fuzzing::failureOf([&] {
    analyzer::scanLogInPieces(*memoryLog, log.size(), spread, inPieces, [](std::uint64_t) {});
  });
  if (error) fuzzing::mismatch("the scan in pieces failed: " + fuzzing::messageName(error));

  fuzzing::ReferenceReader reader(log);
  while (!reader.atEnd()) analyzer::countLine(reader.readLine().value, expected);

  for (const analyzer::StatTable* table : {&scanned, &inPieces}) {
    const char* scan = table == &scanned ? "scan" : "scan in pieces";
    for (int slot = 0; slot <= analyzer::kSlotCount; ++slot) {
      if (std::memcmp(&table->monthCount[slot], &expected.monthCount[slot], sizeof(float)) != 0 ||
          std::memcmp(&table->yearToDateCount[slot], &expected.yearToDateCount[slot],
                      sizeof(float)) != 0) {
        fuzzing::mismatch("slot " + std::to_string(slot) + ": " + scan + " " +
                          std::to_string(table->monthCount[slot]) + ", oracle " +
                          std::to_string(expected.monthCount[slot]) + " for log \"" +
                          fuzzing::visible(log.substr(0, 400)) + "\"");
      }
    }
  }
  if (screen.rowText(5).substr(67, 5) != "100% ") {
    fuzzing::mismatch("finished scan shows \"" + screen.rowText(5).substr(67, 5) + "\"");
  }
  return 0;
}
