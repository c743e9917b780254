// tallystats: a board's figures in a form that programs read.
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_calls.h"
#include "platform/system_date.h"
#include "platform/viewer_host.h"
#include "tallystats/run.h"

namespace {

int runFromCommandLine(const std::vector<std::string>& arguments) {
  std::vector<std::string_view> args(arguments.begin(), arguments.end());
  tallystats::RunResult result =
      tallystats::runTallystats(args, platform::hostSystemCalls(), platform::localDate());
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
