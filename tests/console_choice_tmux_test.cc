// logtally and tallyclear on a real terminal emulator, in a copy of the
// example board: the framed screen where the terminal can show it, the plain
// status lines where TERM says it cannot place the cursor or the window is
// smaller than 80 x 25.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"

namespace {

constexpr const char* kEnd = "END-OF-RUN";

TEST(ConsoleChoiceOnTerminal, FramedScreenOrPlainLines) {
  if (testing_support::kNoShell) GTEST_SKIP() << testing_support::kNoShell;
  if (!testing_support::haveTmux()) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  struct Case {
    const char* environment;  // before the program on the command line
    int columns, rows;
    bool framed;
  };
  const Case cases[] = {
      {"", 80, 25, true},            // tmux's own TERM
      {"TERM=dumb", 80, 25, false},  // no cursor placement
      {"env -u TERM", 80, 25, false},
      {"", 60, 20, false},  // too small
      {"", 80, 24, false},  // one row short
  };
  struct Program {
    const char* command;
    std::vector<std::string> plainLines;  // after the banner
  };
  const Program programs[] = {
      {LOGTALLY_BINARY,
       {"Scanning: ACTIVITY.001", "Now Generating Bulletin", "Updating Stats.....",
        "Tallivox Complete, Returning to BBS"}},
      {TALLYCLEAR_BINARY, {}},
  };
  for (const Program& program : programs) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program.command) + " " + c.environment + " " +
                   std::to_string(c.columns) + " x " + std::to_string(c.rows));
      testing_support::ScratchDirectory dir;
      std::string board = testing_support::copyExampleBoard(dir);
      testing_support::TmuxSession tmux("cd '" + board + "' && " + c.environment + " " +
                                            program.command + "; echo " + kEnd + "; sleep 60",
                                        c.columns, c.rows);
      ASSERT_TRUE(tmux.started());
      ASSERT_TRUE(tmux.waitFor(kEnd));
      std::vector<std::string> shown;
      for (const std::string& line : tmux.lines()) {
        // Shown only on the first day of a month.
        if (!line.empty() && line != "Saving Monthly Statistic Data") shown.push_back(line);
      }
      if (c.framed) {
        std::string rule, bar;
        for (int i = 0; i < 80; ++i) rule += "─";
        for (int i = 0; i < 60; ++i) bar += "▓";
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(shown[0], "TALLIVOX by Zarvoquint");
        EXPECT_EQ(shown[1], rule);
        if (!program.plainLines.empty()) {
          EXPECT_EQ(tmux.count("   │" + bar + "│  100%"), 1);
          EXPECT_EQ(tmux.count("   │Tallivox Complete, Returning to BBS"), 1);
        }
      } else {
        std::vector<std::string> plain = {"TALLIVOX by Zarvoquint"};
        plain.insert(plain.end(), program.plainLines.begin(), program.plainLines.end());
        plain.push_back(kEnd);
        EXPECT_EQ(shown, plain);
      }
    }
  }
}

}  // namespace
