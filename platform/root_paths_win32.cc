#include "platform/root_paths.h"

namespace platform {

// Windows has no root whose runs another user could lead by a path.
void refuseRootRunLedByOthers(SystemCalls&, std::initializer_list<std::string_view>) {}

}  // namespace platform
