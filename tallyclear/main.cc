/*
 * Passes the arguments and runTallyclear to runCommand, returning its result.
 */
#include "platform/command_line.h"
#include "tallyclear/command.h"
#include "tallyclear/reset.h"

int main(int argc, char** argv) {
  return platform::runCommand(tallyclear::kCommand, argc, argv, tallyclear::runTallyclear);
}
