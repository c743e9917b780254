/*
 * Turns laid-out screen rows into HTML whose colours are CSS classes. htmlPageStart defines a
 * foreground and a background class for each palette entry, and appendHtmlRow refers to them by
 * colour number, so the two must agree on the class names. renderHtml joins the pieces into one
 * string.
 */
#include "bulletinview/html_render.h"

#include "platform/cp437.h"
#include "textio/html_text.h"

namespace bulletinview {
namespace {

// The line height is the font's own, so that box lines and half blocks of
// neighbouring rows meet without gaps or overlap.
constexpr std::string_view kStyle =
    "body{margin:0;padding:16px;background:#202020}\n"
    "pre.screen{display:block;width:80ch;margin:0 0 16px 0;padding:0;"
    "background:#000000;color:#AAAAAA;"
    "font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",Consolas,monospace;"
    "font-size:16px;line-height:normal;white-space:pre;overflow:hidden}\n";

}  // namespace

void appendHtmlRow(std::string& out, const ScreenRow& row) {
  std::size_t column = 0;
  while (column < row.size()) {
    const platform::Cell& first = row[column];
    out += "<span class=\"f";
    out += std::to_string(first.foreground);
    out += " b";
    out += std::to_string(first.background);
    out += "\">";
    // The first cell always matches itself, so each pass moves column on and no span is empty. A
    // change of either colour closes the run.
    for (; column < row.size() && row[column].foreground == first.foreground &&
           row[column].background == first.background;
         ++column) {
      // A cell may hold "<" or "&", which would be read as markup if written raw.
      textio::appendEscapedHtml(out, platform::cp437Glyph(row[column].glyph));
    }
    out += "</span>";
  }
}

std::string htmlPageStart(std::string_view title) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  out += textio::escapeHtml(title);
  out += "</title>\n<style>\n";
  out += kStyle;
  // The index is the colour number, so the palette's order matters: entry 11 becomes
  // ".f11{color:#55FFFF}" and ".b11{background-color:#55FFFF}".
  for (std::size_t color = 0; color < kPcPalette.size(); ++color) {
    std::string number = std::to_string(color);
    out += ".f" + number + "{color:" + std::string(kPcPalette[color]) + "}";
    out += ".b" + number + "{background-color:" + std::string(kPcPalette[color]) + "}\n";
  }
  out += "</style>\n</head>\n<body>\n";
  return out;
}

std::string renderHtml(const std::vector<Screen>& screens, std::string_view title) {
  std::string out = htmlPageStart(title);
  for (const Screen& screen : screens) {
    out += kHtmlScreenStart;
    for (std::size_t row = 0; row < screen.rows.size(); ++row) {
      // Line ends only separate rows, so 23 rows get 22.
      if (row > 0) out += '\n';
      appendHtmlRow(out, screen.rows[row]);
    }
    out += kHtmlScreenEnd;
  }
  out += kHtmlPageEnd;
  return out;
}

}  // namespace bulletinview
