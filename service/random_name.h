// Random letters and digits for the names the service puts in the board's
// directory, so that no other account can foresee one and put something there
// first.
#pragma once

#include <cstddef>
#include <string>

namespace service {

// count letters and digits from the kernel's random source.
std::string randomCharacters(std::size_t count);

}  // namespace service
