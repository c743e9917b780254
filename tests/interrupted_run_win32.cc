// A run of logtally or tallyclear that blocks for good at a chosen write to a
// chosen temporary, for the tests that interrupt it from outside (under Wine,
// SIGINT arrives as a Ctrl-C event):
//   interrupted_run logtally|tallyclear STEM N
// The standard host's interruption handling is installed; the run's files go
// through the real Win32 calls, except that write number N to the temporary
// whose name begins with STEM first writes the temporary's path and a line
// end on the standard error, and then never returns.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "logtally/run.h"
#include "platform/interruption.h"
#include "platform/system_date.h"
#include "platform/terminal.h"
#include "tallyclear/reset.h"
#include "tests/support/fault_injection.h"

namespace {

class BlockingCalls : public testing_support::FaultInjectingCalls {
 public:
  BlockingCalls(std::wstring stem, int nth) : stem_(std::move(stem)), nth_(nth) {}

  platform::Handle createFile(const wchar_t* path, std::uint32_t access, std::uint32_t share,
                              std::uint32_t disposition, std::uint32_t flags) override {
    platform::Handle file =
        FaultInjectingCalls::createFile(path, access, share, disposition, flags);
    std::wstring name = path;
    name = name.substr(name.find_last_of(L"\\/:") + 1);
    if (file != platform::kInvalidHandle && disposition == CREATE_NEW &&
        name.rfind(stem_, 0) == 0) {
      watched_ = file;
      path_ = path;
    }
    return file;
  }
  bool writeFile(platform::Handle file, const void* bytes, std::uint32_t count,
                 std::uint32_t& done) override {
    if (file == watched_ && ++writes_ == nth_) {
      std::fprintf(stderr, "%ls\n", path_.c_str());
      std::fflush(stderr);
      for (;;) ::Sleep(INFINITE);
    }
    return FaultInjectingCalls::writeFile(file, bytes, count, done);
  }

 private:
  std::wstring stem_;
  int nth_;
  platform::Handle watched_ = platform::kInvalidHandle;
  int writes_ = 0;
  std::wstring path_;
};

void writeToStandardOutput(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: interrupted_run logtally|tallyclear STEM N\n");
    return 2;
  }
  std::string program = argv[1], stem = argv[2];
  BlockingCalls calls(std::wstring(stem.begin(), stem.end()), std::atoi(argv[3]));
  platform::installInterruptionHandlers();
  platform::PlainConsole console(writeToStandardOutput);
  platform::Host host{calls, console, platform::localDate, [] { return false; }, [] {}};
  return program == "logtally" ? logtally::runLogtally(host) : tallyclear::runTallyclear(host);
}
