// The manual pages format without a single groff warning, so a broken macro
// or escape never reaches a reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(ManPages, FormatWithoutWarnings) {
  if (std::system("command -v groff >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "groff is not installed (Debian package groff-base)";
  for (const char* page : {"logtally.1", "tallyclear.1", "bulletinview.1"}) {
    std::string command =
        std::string("groff -man -ww -z '") + MAN_PAGE_DIR + "/" + page + "' 2>&1; echo status=$?";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      std::size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
      ::pclose(pipe);
    }
    EXPECT_EQ(out, "status=0\n") << page;
  }
}

}  // namespace
