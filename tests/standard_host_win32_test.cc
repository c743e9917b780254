// The standard host on Windows with its standard output redirected to a
// file: the run writes its message lines and report as plain text, byte for
// byte as on Linux (no CR added before an LF), and waits for no key.
#include "platform/standard_host.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "tests/support/redirected_run.h"
#include "tests/support/test_support.h"

namespace {

TEST(StandardHostOnWindows, RedirectedOutputGetsPlainMessageLinesAndTheReport) {
  testing_support::ScratchDirectory dir;
  std::wstring path = std::filesystem::path(dir.pathOf("out")).wstring();
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE saved = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ::SetStdHandle(STD_OUTPUT_HANDLE, file);
  int status = platform::runWithStandardHost(testing_support::drawScreenAndReport);
  ::SetStdHandle(STD_OUTPUT_HANDLE, saved);
  ::CloseHandle(file);
  EXPECT_EQ(status, 7);
  EXPECT_EQ(dir.read("out"), testing_support::kRedirectedScreenAndReport);
}

}  // namespace
