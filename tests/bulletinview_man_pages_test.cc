// The manual pages format without a single groff warning, so a broken macro
// or escape never reaches a reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/test_support.h"

namespace {

TEST(ManPages, FormatWithoutWarnings) {
  if (testing_support::kNoShell) GTEST_SKIP() << testing_support::kNoShell;
  if (std::system("command -v groff >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "groff is not installed (Debian package groff-base)";
  for (const char* page : {"logtally.1", "tallyclear.1", "bulletinview.1"}) {
    std::string command =
        std::string("groff -man -ww -z '") + MAN_PAGE_DIR + "/" + page + "' 2>&1; echo status=$?";
    std::string out = testing_support::captureOutput(command);
    EXPECT_EQ(out, "status=0\n") << page;
  }
}

}  // namespace
