#include "platform/standard_host.h"
#include "reset/reset.h"

int main() { return platform::runWithStandardHost(reset::runTallyclear); }
