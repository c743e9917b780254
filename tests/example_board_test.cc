// The bundled example board (examples/board/) run whole on a fixed date: the
// bulletin, the statistics file and the final screen must be the ones kept
// in tests/data/example_board/, which were recorded from a run of the x87
// build. Every form of the arithmetic (long double on x86, MPFR elsewhere)
// and every processor must give these bytes; the figures themselves are
// worked out by hand in the golden bulletins and the page tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "logtally/run.h"
#include "tests/support/bulletins.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::expectSameBytes;
using testing_support::readDataFile;
using testing_support::ScratchDirectory;
using testing_support::TestHost;

// Each row's 80 characters, then each row's colours: one hexadecimal digit
// per cell for the foreground, a blank, one per cell for the background.
std::string screenOf(const platform::ScreenModel& screen) {
  std::string text;
  for (int row = 1; row <= platform::kScreenRows; ++row) text += screen.rowText(row) + "\r\n";
  const char* hex = "0123456789ABCDEF";
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    std::string colours;
    for (int column = 1; column <= platform::kScreenColumns; ++column)
      colours += hex[screen.cell(row, column).foreground & 15];
    colours += ' ';
    for (int column = 1; column <= platform::kScreenColumns; ++column)
      colours += hex[screen.cell(row, column).background & 15];
    text += colours + "\r\n";
  }
  return text;
}

TEST(ExampleBoard, GivesTheRecordedBulletinStatisticsAndScreen) {
  ScratchDirectory dir;
  std::filesystem::copy(TEST_DATA_DIR "/../../examples/board", dir.path(),
                        std::filesystem::copy_options::recursive);
  TestHost test({2026, 3, 12});
  ASSERT_EQ(logtally::runLogtally(test.host), 0) << test.screen.reportBytes();
  expectSameBytes(dir.read("BULLETIN.BBS"), readDataFile("example_board/BULLETIN.BBS"),
                  "BULLETIN.BBS");
  expectSameBytes(dir.read("STATS.DAT"), readDataFile("example_board/STATS.DAT"), "STATS.DAT");
  expectSameBytes(screenOf(test.screen), readDataFile("example_board/screen.txt"), "screen");
}

}  // namespace
