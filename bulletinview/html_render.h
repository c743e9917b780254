// The screens as one self-contained HTML page: inline CSS, no scripts, nothing
// fetched. Each screen is a <pre class="screen"> block of its rows, every row
// 80 cells wide, in a monospace font on black; a run of cells with the same
// colours is one <span class="fF bB"> whose classes carry the exact PC palette
// colours. The page title names the file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bulletinview/screen_layout.h"

namespace bulletinview {

// The 16 colours of the PC text palette, as CSS colours.
inline constexpr std::array<std::string_view, 16> kPcPalette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

// title is UTF-8.
std::string renderHtml(const std::vector<Screen>& screens, std::string_view title);

// The same page in pieces, to be written as the screens are laid out: the
// page start, then for each screen kHtmlScreenStart, its rows with a line end
// between two rows, and kHtmlScreenEnd; then kHtmlPageEnd.
std::string htmlPageStart(std::string_view title);
inline constexpr std::string_view kHtmlScreenStart = "<pre class=\"screen\">";
void appendHtmlRow(std::string& out, const ScreenRow& row);
inline constexpr std::string_view kHtmlScreenEnd = "</pre>\n";
inline constexpr std::string_view kHtmlPageEnd = "</body>\n</html>\n";

}  // namespace bulletinview
