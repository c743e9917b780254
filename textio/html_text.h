// Text placed in an HTML page, whichever program writes the page.
#pragma once

#include <string>
#include <string_view>

namespace textio {

// Appends text with "&", "<", ">" and '"' as character references, so that
// it stands as text in an element or a quoted attribute.
void appendEscapedHtml(std::string& out, std::string_view text);

std::string escapeHtml(std::string_view text);

}  // namespace textio
