// service-step run as systemd runs it, in a board's directory with the
// environment that systemd gives each step: one row a sequence of steps, and
// what the board holds afterwards. As root the board is root's, so a row that
// means to run says LOGTALLY_AS_ROOT=yes; the rows of refusals need root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using testing_support::ScratchDirectory;

// Handed to each step as its second argument. A row that expects silence only checks that this
// name is absent from the steps' standard error, so a step's messages must carry it for that check
// to catch them.
constexpr const char* kUnit = "logtally@srv-bbs.service";

// One process to start. The step and environment are pasted unquoted into a shell command, so
// spaces separate words and no value may contain one.
struct StepCall {
  const char* step;
  const char* environment;  // VAR=VALUE words for env -i
  int status;
};

struct StepCase {
  const char* name;
  // True where the row changes the board's owner or needs a board that is root's; without root the
  // row is skipped.
  bool needsRoot;
  // Prepares the board directory at the path given.
  std::function<void(const std::string&)> prepare;
  // Run in order on the same board, each as a fresh process, so one step can pass state to the
  // next only through files.
  std::vector<StepCall> calls;
  // The board's names afterwards that the service touches, one a line:
  // request, markers and what is aside.
  const char* names;
  const char* doneMarker;  // TALLY.END's bytes, where it is a file
  // A part of what the steps said, or empty where they said nothing.
  const char* said;
};

// A single leading dot is ignored for the match but kept in the result, so a request still aside
// as ".TALLY.REQ.5" would show up and fail the row.
std::string serviceNames(const std::string& board) {
  std::string names;
  std::string listing = testing_support::listingOf(board);
  // Every name in the listing must end in a newline: without one, find gives npos, npos + 1 wraps
  // to 0 and the loop starts over. An empty listing gives an empty result.
  for (std::size_t start = 0, end; start < listing.size(); start = end + 1) {
    end = listing.find('\n', start);
    std::string name = listing.substr(start, end - start);
    std::string bare = name.starts_with(".") ? name.substr(1) : name;
    if (bare.starts_with("TALLY.") || bare.starts_with("tally.")) names += name + "\n";
  }
  return names;
}

class ServiceSteps : public testing::TestWithParam<StepCase> {};

TEST_P(ServiceSteps, LeaveTheBoardAnswered) {
  const StepCase& c = GetParam();
  if (c.needsRoot && !testing_support::runningAsRoot()) GTEST_SKIP() << "a refusal needs root";
  ScratchDirectory scratch;
  // Its name holds an escape sequence that would retitle a terminal.
  std::string board = scratch.pathOf("b\x1b]0;title\x07");
  ASSERT_EQ(std::rename(testing_support::copyExampleBoard(scratch).c_str(), board.c_str()), 0);
  // An ASSERT that fails inside prepare returns from that lambda only; the steps below still run,
  // and the test is marked failed.
  c.prepare(board);
  std::string said;
  for (const StepCall& call : c.calls) {
    // The printf octal escapes spell the same bytes as the name given to the board above, so the
    // two must change together. env -i clears the inherited environment, leaving a step just PATH
    // and the row's words.
    testing_support::ProcessOutcome outcome = testing_support::runApart(
        scratch.path(), "cd \"$(printf 'b\\033]0;title\\007')\" && env -i PATH=/usr/bin:/bin " +
                            std::string(call.environment) + " " SERVICE_STEP_BINARY " " +
                            call.step + " " + kUnit + " " + PROGRAMS_DIR);
    // Not an ASSERT, since the later steps, above all "end", must run even after one that exits
    // with another status.
    EXPECT_EQ(outcome.status, call.status) << call.step << ": " << outcome.err;
    said += outcome.err;
  }
  EXPECT_EQ(serviceNames(board), c.names);
  // An empty marker skips the content check; that the file is missing or is a directory then rests
  // on the names alone. Binary mode keeps the "\r\n" exact.
  if (*c.doneMarker != '\0') {
    std::ifstream in(board + "/TALLY.END", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.doneMarker);
  }
  if (*c.said == '\0') {
    EXPECT_EQ(said.find(kUnit), std::string::npos) << said;
  } else {
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
  }
  // Checked in every row, because a message may quote the board's name. The escape and bell must
  // come out replaced, as in "b?]0;title?".
  EXPECT_EQ(said.find('\x1b'), std::string::npos) << "an escape reached the journal";
}

void write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

const char* kAsRoot = "LOGTALLY_AS_ROOT=yes";
// The exit status ends up in the marker: 0 here gives "OK 0", and 1 in the next gives "FAILED 1".
const char* kComplete =
    "LOGTALLY_AS_ROOT=yes SERVICE_RESULT=success EXIT_CODE=exited EXIT_STATUS=0";
const char* kFailed =
    "LOGTALLY_AS_ROOT=yes SERVICE_RESULT=exit-code EXIT_CODE=exited EXIT_STATUS=1";
// No EXIT_STATUS, so the marker falls back on the result word: "FAILED exit-code".
// LOGTALLY_AS_ROOT is absent too, and "end" must still answer.
const char* kRefused = "SERVICE_RESULT=exit-code";

INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceSteps,
    testing::Values(StepCase{"CompleteRound",
                             false,
                             [](const std::string& b) {
                               // A directory serves as the request, and must be gone by the end
                               // like a file.
                               ASSERT_EQ(::mkdir((b + "/TALLY.REQ").c_str(), 0755), 0);
                             },
                             {{"begin", kAsRoot, 0},
                              {"run", kAsRoot, 0},
                              {"publish", kAsRoot, 0},
                              {"end", kComplete, 0}},
                             "TALLY.END\n",
                             "OK 0\r\n",
                             ""},
                    StepCase{"FailedRunAfterAFailedOne",
                             false,
                             [](const std::string& b) {
                               write(b + "/TALLY.REQ", "\r\n");
                               write(b + "/TALLY.END", "FAILED 1\r\n");
                               write(b + "/TALLY.ERR", "FAILED 1\r\n");
                               // Without this log "run" exits 1; the row then goes straight to
                               // "end", with no "publish".
                               std::remove((b + "/ACTIVITY.LOG").c_str());
                             },
                             {{"begin", kAsRoot, 0}, {"run", kAsRoot, 1}, {"end", kFailed, 0}},
                             "TALLY.END\nTALLY.ERR\n",
                             "FAILED 1\r\n",
                             ""},
                    StepCase{"NewerRequestWaits",
                             false,
                             [](const std::string& b) { write(b + "/tally.req", "\r\n"); },
                             {{"end", kComplete, 0}},
                             "tally.req\n",
                             "",
                             ""},
                    StepCase{"MarkerNameIsADirectory",
                             false,
                             [](const std::string& b) {
                               // A directory holds the marker's name: "end" must exit 1 and leave
                               // it in place.
                               ASSERT_EQ(::mkdir((b + "/TALLY.END").c_str(), 0755), 0);
                             },
                             {{"end", kComplete, 1}},
                             "TALLY.END\n",
                             "",
                             "b?]0;title?: TALLY.END is a directory; left alone"},
                    StepCase{"RootsBoardRefusedAndAnswered",
                             true,
                             [](const std::string& b) { write(b + "/TALLY.REQ", "\r\n"); },
                             {{"begin", "", 1}, {"end", kRefused, 0}},
                             "TALLY.END\nTALLY.ERR\n",
                             "FAILED exit-code\r\n",
                             "refusing to run logtally as root in "},
                    StepCase{"OwnerWithoutAnAccountRefusedAndAnswered",
                             true,
                             [](const std::string& b) {
                               write(b + "/TALLY.REQ", "\r\n");
                               // The board stops being root's, so LOGTALLY_AS_ROOT=yes no longer
                               // lets "begin" or "run" through. The row relies on uid 61071 having
                               // no account on the machine.
                               ASSERT_EQ(::chown(b.c_str(), 61071, 61070), 0);
                               ASSERT_EQ(::chmod(b.c_str(), 0755), 0);
                             },
                             {{"begin", kAsRoot, 1}, {"run", kAsRoot, 1}, {"end", kRefused, 0}},
                             "TALLY.END\nTALLY.ERR\n",
                             "FAILED exit-code\r\n",
                             "its owner, uid 61071, has no entry in /etc/passwd"}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

}  // namespace
