// service-step: the steps of logtally@.service around its run of logtally
// (service/steps.h), started by the unit as
//   service-step STEP UNIT PROGRAMS-DIRECTORY
#include <string>

#include "platform/viewer_host.h"
#include "service/steps.h"

int main(int argc, char** argv) {
  std::optional<service::Step> step;
  if (argc == 4) step = service::stepNamed(argv[1]);
  if (!step) {
    platform::writeStandardError(
        "usage: service-step begin|run|publish|end UNIT PROGRAMS-DIRECTORY\n");
    return 2;
  }
  return service::runStep(*step, argv[2], argv[3]);
}
