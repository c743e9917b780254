// A bulletin on a real terminal emulator: bulletinview runs in a
// detached 80 x 50 tmux session, as a reader would run it, with colours and
// the wait at each pause. The pane is read back as text and the box frames
// must stand unbroken in columns 1, 40 and 78, whatever the escape sequences
// and UTF-8 glyphs did on the way.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"

namespace {

const std::string kSample = TEST_DATA_DIR "/bulletinview/sample.bbs";

using testing_support::haveTmux;
using testing_support::TmuxSession;

// The characters of a line, one string per code point.
std::vector<std::string> characters(const std::string& utf8) {
  std::vector<std::string> out;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) == 0x80 && !out.empty()) {
      out.back() += static_cast<char>(c);
    } else {
      out.emplace_back(1, static_cast<char>(c));
    }
  }
  return out;
}

// Column `column` (from 1) of the lines first..last, joined; a blank where a
// line is shorter.
std::string columnOf(const std::vector<std::string>& lines, std::size_t first, std::size_t last,
                     std::size_t column) {
  std::string text;
  for (std::size_t i = first; i <= last; ++i) {
    std::vector<std::string> cells = characters(lines.at(i));
    text += column <= cells.size() ? cells[column - 1] : " ";
  }
  return text;
}

std::string times(int n, const std::string& glyph) {
  std::string text;
  for (int i = 0; i < n; ++i) text += glyph;
  return text;
}

void viewWaitingAtEachPause(const std::string& bulletin) {
  TmuxSession tmux(std::string(BULLETINVIEW_BINARY) + " --date 03-12-2026 '" + bulletin +
                   "'; echo END-OF-VIEW; sleep 60");
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.waitFor("Press any key"));
  // Waiting: the second screen has not come yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(tmux.count("Activity by Day:"), 0);
  tmux.pressKey();
  ASSERT_TRUE(tmux.waitFor("Press any key", 2));
  EXPECT_EQ(tmux.count("Midnight"), 0);
  tmux.pressKey();
  ASSERT_TRUE(tmux.waitFor("END-OF-VIEW"));

  std::vector<std::string> lines = tmux.lines();
  std::vector<std::size_t> titles;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("BBS Ravendolquist v1.0", 0) == 0) titles.push_back(i);
  }
  ASSERT_EQ(titles.size(), 3u);
  const std::string V = "│";

  // Page one: the frame of lines 2 to 22, its divider at column 40 crossed by
  // the speed block's closing rule (line 11) and the double rule (line 16).
  std::size_t top = titles[0] + 1, bottom = titles[0] + 21;
  EXPECT_EQ(columnOf(lines, top, bottom, 1),
            "╒" + times(8, V) + "╞" + times(4, V) + "╞" + times(5, V) + "╘");
  EXPECT_EQ(columnOf(lines, top, bottom, 40),
            "╤" + times(8, V) + "╡" + times(4, V) + "═" + times(5, V) + "╧");
  EXPECT_EQ(columnOf(lines, top, bottom, 78), "╕" + times(13, V) + "╡" + times(5, V) + "╛");
  EXPECT_EQ(lines.at(bottom + 1).rfind("Press any key", 0), 0u);

  // Page two, first screen: weekdays, graphics and speeds, split by rules.
  top = titles[1] + 1, bottom = titles[1] + 21;
  EXPECT_EQ(columnOf(lines, top, bottom, 1),
            "╒" + times(8, V) + "╞" + times(3, V) + "╞" + times(6, V) + "╘");
  EXPECT_EQ(columnOf(lines, top, bottom, 78),
            "╕" + times(8, V) + "╡" + times(3, V) + "╡" + times(6, V) + "╛");

  // The hour screen: two columns of twelve hours; the legend line closes the
  // frame and leaves column 40 blank.
  top = titles[2] + 1, bottom = titles[2] + 14;
  EXPECT_EQ(columnOf(lines, top, bottom, 1), "╒" + times(12, V) + "╘");
  EXPECT_EQ(columnOf(lines, top, bottom, 40), "╤" + times(12, V) + " ");
  EXPECT_EQ(columnOf(lines, top, bottom, 78), "╕" + times(12, V) + "╛");
  EXPECT_EQ(lines.at(bottom + 1), "END-OF-VIEW");
}

TEST(ViewerOnTerminal, SampleWaitsAtEachPauseAndDrawsUnbrokenFrames) {
  if (testing_support::kNoShell) GTEST_SKIP() << testing_support::kNoShell;
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  viewWaitingAtEachPause(kSample);
}

TEST(ViewerOnTerminal, ExampleBoardBulletinDrawsUnbrokenFrames) {
  if (testing_support::kNoShell) GTEST_SKIP() << testing_support::kNoShell;
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  testing_support::ScratchDirectory dir;
  std::string bulletin = testing_support::writeExampleBulletin(dir);
  ASSERT_FALSE(bulletin.empty());
  viewWaitingAtEachPause(bulletin);
}

}  // namespace
