// The JSON string form that tallystats' outputs share: UTF-8 between quotes,
// with the quote, the backslash and the control characters escaped.
#pragma once

#include <string>
#include <string_view>

namespace tallystats {

std::string jsonString(std::string_view utf8);

}  // namespace tallystats
