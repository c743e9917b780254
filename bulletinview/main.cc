// bulletinview: shows a bulletin file as the BBS host shows it to callers.
#include <string>
#include <vector>

#include "bulletinview/run.h"
#include "platform/viewer_host.h"

int main(int argc, char** argv) {
  return platform::runWithViewerHost(
      [](const std::vector<std::string>& args) {
        return bulletinview::runViewer(platform::hostSystemCalls(), args);
      },
      platform::viewerArguments(argc, argv));
}
