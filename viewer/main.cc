// bulletinview: shows a bulletin file as the BBS host shows it to callers.
#include <string>
#include <vector>

#include "platform/viewer_host.h"
#include "viewer/run.h"

int main(int argc, char** argv) {
  return platform::runWithViewerHost(
      [](const std::vector<std::string>& args) {
        return viewer::runViewer(platform::hostSystemCalls(), args);
      },
      platform::viewerArguments(argc, argv));
}
