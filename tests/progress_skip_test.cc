// updateProgress skips the division on most lines by remembering the byte
// counts that cannot change the bar or the percentage. It must draw exactly
// when the plain rule would: whenever floor(bytes / total * 60) or
// floor(bytes / total * 100) differs from what is shown. Every byte count of
// a few small logs is fed in order, then in a scrambled order and with the
// total changing, and each call's drawing is checked against progressFraction.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "logtally/progress_display.h"
#include "platform/screen.h"

namespace {

class CountingScreen : public platform::ScreenModel {
 public:
  void writeLine(std::string_view text, platform::LineKind kind) override {
    ++writes;
    ScreenModel::writeLine(text, kind);
  }
  int writes = 0;
};

struct Call {
  std::uint64_t bytesRead;
  std::uint64_t totalLength;
};

// Feeds the calls one by one; after each, a redraw (two writes) must have
// happened exactly when the figures changed, and the row must show them.
void expectDrawsExactlyOnChange(const std::vector<Call>& calls) {
  CountingScreen screen;
  logtally::ProgressDisplay display{screen};
  logtally::showStartScreen(display);
  int shownCells = -1;
  int shownPercent = -1;
  for (const Call& call : calls) {
    int cells = logtally::progressFraction(call.bytesRead, call.totalLength, 60);
    int percent = logtally::progressFraction(call.bytesRead, call.totalLength, 100);
    bool changes = cells != shownCells || percent != shownPercent;
    int before = screen.writes;
    logtally::updateProgress(display, call.bytesRead, call.totalLength);
    ASSERT_EQ(screen.writes - before, changes ? 2 : 0)
        << call.bytesRead << " of " << call.totalLength;
    shownCells = cells;
    shownPercent = percent;
    std::string percentText = std::to_string(percent);
    percentText = std::string(3 - std::min<std::size_t>(3, percentText.size()), ' ') + percentText;
    ASSERT_EQ(screen.rowText(5).substr(67, 5), percentText + "% ")
        << call.bytesRead << " of " << call.totalLength;
    if (cells <= 60) {
      ASSERT_EQ(screen.cell(5, 4 + cells).glyph, cells > 0 ? 0xB2 : 0xB3);
    }
  }
}

TEST(UpdateProgress, SkipsOnlyCountsThatChangeNothing) {
  for (std::uint64_t total : {1u, 3u, 7u, 59u, 60u, 61u, 99u, 100u, 101u, 997u, 1000u, 6001u}) {
    std::vector<Call> calls;
    for (std::uint64_t bytes = 0; bytes <= total; ++bytes) calls.push_back({bytes, total});
    expectDrawsExactlyOnChange(calls);
  }
}

TEST(UpdateProgress, SkipsNothingItShouldNotWhenCountsJumpAround) {
  std::mt19937_64 random(20260305);
  std::vector<Call> calls;
  for (int i = 0; i < 20000; ++i) {
    // Mostly one log, now and then another length, a count going back, or
    // one beyond the total (a log that grew while it was read).
    std::uint64_t total = random() % 8 == 0 ? 1 + random() % 5000 : 4321;
    std::uint64_t bytes = random() % (total + total / 10 + 1);
    calls.push_back({bytes, total});
  }
  expectDrawsExactlyOnChange(calls);
}

TEST(UpdateProgress, LargeLogsStillChangeAtTheRightByte) {
  // 2^32 + 3 bytes: the first count that shows a cell is the smallest b with
  // b / total * 60 at least 1.
  const std::uint64_t total = (std::uint64_t{1} << 32) + 3;
  std::uint64_t firstCell = total / 60 + 1;
  while (logtally::progressFraction(firstCell - 1, total, 60) >= 1) --firstCell;
  std::vector<Call> calls = {
      {0, total},         {1, total},    {firstCell - 2, total}, {firstCell - 1, total},
      {firstCell, total}, {total, total}};
  expectDrawsExactlyOnChange(calls);
}

}  // namespace
