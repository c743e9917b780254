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

#include "viewer/screen_layout.h"

namespace viewer {

// The 16 colours of the PC text palette, as CSS colours.
inline constexpr std::array<std::string_view, 16> kPcPalette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

// title is UTF-8.
std::string renderHtml(const std::vector<Screen>& screens, std::string_view title);

// Text with "&", "<", ">" and '"' as character references.
std::string escapeHtml(std::string_view text);

}  // namespace viewer
