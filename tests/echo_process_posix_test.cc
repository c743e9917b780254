// The programs as processes, given names and arguments that hold
// control characters of both ranges: what they echo on the standard error
// holds none of them raw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/control_bytes.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::ScratchDirectory;

// An argument for sh, quoted so that every byte but NUL stands as it is.
std::string shellQuoted(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

TEST(EchoedTextProcess, NoControlCharacterReachesTheStandardError) {
  const std::vector<std::string> hostile = {"\x1b]0;owned\x07",
                                            "\x1b]52;c;QUJD\x07",
                                            "\x9b"
                                            "2J",
                                            "\xc2\x9b"
                                            "2J",
                                            "a\rb\x7f",
                                            "\x9d"
                                            "0;t\x9c"};
  struct Case {
    const char* program;
    std::string prefix;  // what stands before the hostile text in the argument
    std::string after;   // further arguments
  };
  const Case cases[] = {
      {LOGTALLY_BINARY, "-N", ""},
      {TALLYCLEAR_BINARY, "", ""},
      {BULLETINVIEW_BINARY, "", ""},  // a file that does not exist
      {BULLETINVIEW_BINARY, "--color=", "X.BBS"},
      {BULLETINVIEW_BINARY, "--date=", "X.BBS"},
      {BULLETINVIEW_BINARY, "--", " X.BBS"},  // an unknown option
      {BULLETINVIEW_BINARY, "./", ""},        // a directory
      {BULLETINVIEW_BINARY, "--output=NO/", " X.BBS"},
      {TALLYSTATS_BINARY, "--stats=", ""},  // a file that does not exist
      {TALLYSTATS_BINARY, "--format=", ""},
  };
  for (const Case& c : cases) {
    for (const std::string& text : hostile) {
      ScratchDirectory dir;
      dir.write("X.BBS", "@0B@x\r\n");
      if (c.prefix == "./") dir.write(text + "/x", "");
      std::string command = std::string(c.program) + " " + shellQuoted(c.prefix + text) + c.after;
      testing_support::ProcessOutcome outcome = testing_support::runApart(dir.path(), command);
      SCOPED_TRACE(command);
      EXPECT_NE(outcome.err, "");
      EXPECT_NE(outcome.err.find('?'), std::string::npos) << outcome.err;
      EXPECT_FALSE(testing_support::holdsRawControl(outcome.err)) << outcome.err;
    }
  }
}

}  // namespace
