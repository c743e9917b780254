// tallystats: a board's figures in a form that programs read.
#include <string>
#include <string_view>
#include <vector>

#include "platform/board_lock.h"
#include "platform/system_calls.h"
#include "platform/system_date.h"
#include "platform/viewer_host.h"
#include "tallystats/run.h"

namespace {

int runFromCommandLine(const std::vector<std::string>& arguments) {
  std::vector<std::string_view> args(arguments.begin(), arguments.end());
  // Said at once, not at the end, so that whoever waits knows why.
  tallystats::LockWait wait;
  wait.display = [](bool waiting) {
    if (waiting) {
      platform::writeStandardError("tallystats: " + std::string(platform::kBoardWaitText) + "\n");
    }
  };
  tallystats::RunResult result =
      tallystats::runTallystats(args, platform::hostSystemCalls(), platform::localDate(), wait);
  platform::writeStandardError(result.errors);
  std::string reason;
  if (platform::writeStandardOutput(result.output, reason) == platform::WriteResult::Failed) {
    platform::writeStandardError("tallystats: cannot write the output: " + reason + "\n");
    return 1;
  }
  return result.status;
}

}  // namespace

int main(int argc, char** argv) {
  return platform::runWithViewerHost(runFromCommandLine, platform::viewerArguments(argc, argv));
}
