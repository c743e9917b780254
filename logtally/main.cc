/*
 * Hands the help text and runLogtally to platform::runCommand and exits with its result.
 */
#include "logtally/command.h"
#include "logtally/run.h"
#include "platform/command_line.h"

int main(int argc, char** argv) {
  return platform::runCommand(logtally::kCommand, argc, argv, logtally::runLogtally);
}
