// The programs as processes, given names and arguments that hold
// control characters of both ranges: what they echo on the standard error
// holds none of them raw. Root's refusal names the directory it was run in,
// which the text names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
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
    // Run by root in a directory named by the text that every user may write.
    bool refusedRoot = false;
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
      {LOGTALLY_BINARY, "", "", true},
  };
  for (const Case& c : cases) {
    if (c.refusedRoot && ::geteuid() != 0) {
      std::cout << "root's refusal left out: the tests do not run as root\n";
      continue;
    }
    for (const std::string& text : hostile) {
      ScratchDirectory dir;
      dir.write("X.BBS", "@0B@x\r\n");
      if (c.prefix == "./") dir.write(text + "/x", "");
      std::string where = dir.path();
      std::string command = std::string(c.program) + " " + shellQuoted(c.prefix + text) + c.after;
      if (c.refusedRoot) {
        dir.write(text + "/STATCFG.ZOV", "");
        where = dir.pathOf(text);
        ::chmod(dir.path().c_str(), 0755);
        ::chmod(where.c_str(), 0777);
        command = c.program;
      }
      testing_support::ProcessOutcome outcome = testing_support::runApart(where, command);
      SCOPED_TRACE(command);
      EXPECT_NE(outcome.err, "");
      EXPECT_NE(outcome.err.find('?'), std::string::npos) << outcome.err;
      EXPECT_FALSE(testing_support::holdsRawControl(outcome.err)) << outcome.err;
      if (c.refusedRoot) {
        EXPECT_TRUE(outcome.err.starts_with("Refusing to run as root: "));
      }
    }
  }
}

}  // namespace
