// The HTML page of small screens: colour runs as spans with the palette's
// classes, every row 80 cells, text escaped, nothing that reaches outside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulletinview/html_render.h"

namespace {

std::string page(std::string_view text, std::string_view title = "BULLETIN.BBS") {
  return bulletinview::renderHtml(
      bulletinview::layOutScreens(bulletinview::parseDisplayCodes(text), {"03-12-2026", "BBS"}),
      title);
}

std::size_t count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The body of the n-th screen block (from 0).
std::string screenBlock(const std::string& html, std::size_t n) {
  std::size_t at = 0;
  for (std::size_t i = 0; i <= n; ++i) at = html.find("<pre class=\"screen\">", at) + 1;
  std::size_t start = html.find('>', at) + 1;
  return html.substr(start, html.find("</pre>", start) - start);
}

TEST(HtmlRender, ColourRunsBecomeSpansInThePaletteColours) {
  std::string html = page("@0B@ab@25@\xDF\xDF@05@\xDF@02@\xDC");
  std::string block = screenBlock(html, 0);
  std::string start =
      "<span class=\"f11 b0\">ab</span><span class=\"f5 b2\">▀▀</span>"
      "<span class=\"f5 b0\">▀</span><span class=\"f2 b0\">▄</span>";
  EXPECT_EQ(block.substr(0, start.size()), start);
  // The rest of the row: 74 never-written cells, light gray on black.
  EXPECT_NE(block.find("<span class=\"f7 b0\">" + std::string(74, ' ') + "</span>"),
            std::string::npos);
  EXPECT_NE(html.find(".f5{color:#AA00AA}"), std::string::npos);
  EXPECT_NE(html.find(".b2{background-color:#00AA00}"), std::string::npos);
  EXPECT_NE(html.find(".f11{color:#55FFFF}"), std::string::npos);
  EXPECT_NE(html.find(".f6{color:#AA5500}"), std::string::npos);
}

TEST(HtmlRender, OneBlockPerScreenAndRowsOfEightyCells) {
  std::string html = page("@CLS@one\r\n\r\n@PAUSE@\r\n@CLS@two\r\n");
  EXPECT_EQ(count(html, "<pre class=\"screen\">"), 2u);
  std::string first = screenBlock(html, 0);
  // Three rows: "one", an empty row and the prompt, each a full 80 cells.
  EXPECT_EQ(first, "<span class=\"f7 b0\">one" + std::string(77, ' ') + "</span>\n" +
                       "<span class=\"f7 b0\">" + std::string(80, ' ') + "</span>\n" +
                       "<span class=\"f7 b0\">Press any key" + std::string(67, ' ') + "</span>");
}

TEST(HtmlRender, TextAndTitleAreEscaped) {
  std::string html = page("a<b>&\"c\"", "<my & \"board\">.bbs");
  EXPECT_NE(html.find("<title>&lt;my &amp; &quot;board&quot;&gt;.bbs</title>"), std::string::npos);
  EXPECT_NE(screenBlock(html, 0).find("a&lt;b&gt;&amp;&quot;c&quot;"), std::string::npos);
}

TEST(HtmlRender, PageIsSelfContained) {
  std::string html = page("@CLS@x");
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  for (std::string_view outside :
       {"<script", "<link", "<img", "url(", "http:", "https:", "@import"})
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
}

}  // namespace
