#include "analyzer/run.h"
#include "platform/standard_host.h"

int main() { return platform::runWithStandardHost(analyzer::runLogtally); }
