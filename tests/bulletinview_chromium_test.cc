// The HTML page of the sample bulletin as a browser reads it: headless
// Chromium loads the page and dumps the document it built, and the checks
// read screens, rows and colours from that document, not from our own text.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using testing_support::ScratchDirectory;

const std::string kSample = TEST_DATA_DIR "/bulletinview/sample.bbs";

bool haveChromium() { return std::system("command -v chromium >/dev/null 2>&1") == 0; }

std::string chromiumFlags(const ScratchDirectory& dir) {
  std::string flags =
      "--headless --disable-gpu --no-first-run --disable-background-networking "
      "--disable-component-update --disable-sync --user-data-dir='" +
      dir.pathOf("profile") + "'";
  if (testing_support::runningAsRoot()) flags += " --no-sandbox";
  return flags;
}

std::string decodeEntities(std::string text) {
  const std::vector<std::pair<std::string, std::string>> entities = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", "\u00A0"}, {"&amp;", "&"}};
  for (const auto& [entity, character] : entities) {
    for (std::size_t at; (at = text.find(entity)) != std::string::npos;)
      text.replace(at, entity.size(), character);
  }
  return text;
}

std::size_t codePoints(const std::string& utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

// The text rows of each <pre class="screen"> of the document.
std::vector<std::vector<std::string>> screensOf(const std::string& dom) {
  std::vector<std::vector<std::string>> screens;
  std::regex block(R"(<pre class="screen">([\s\S]*?)</pre>)");
  for (auto it = std::sregex_iterator(dom.begin(), dom.end(), block); it != std::sregex_iterator();
       ++it) {
    std::string text =
        decodeEntities(std::regex_replace((*it)[1].str(), std::regex("<[^>]*>"), ""));
    std::vector<std::string> rows;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      rows.push_back(text.substr(start, end - start));
    rows.push_back(text.substr(start));
    screens.push_back(rows);
  }
  return screens;
}

// Class name to CSS colour, for the colour or the background property.
std::map<std::string, std::string> classColors(const std::string& dom,
                                               const std::string& property) {
  std::map<std::string, std::string> colors;
  std::regex rule("\\.([a-z0-9]+)\\{" + property + ":(#[0-9A-Fa-f]{6})\\}");
  for (auto it = std::sregex_iterator(dom.begin(), dom.end(), rule); it != std::sregex_iterator();
       ++it)
    colors[(*it)[1].str()] = (*it)[2].str();
  return colors;
}

TEST(ViewerInChromium, SampleBulletinHasThreeScreensOfEightyColumnsAndPaletteBars) {
  if (testing_support::kNoShell) GTEST_SKIP() << testing_support::kNoShell;
  if (!haveChromium()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
  ScratchDirectory dir;
  std::string page = dir.pathOf("sample.html");
  ASSERT_EQ(std::system((std::string(BULLETINVIEW_BINARY) + " --html --date 03-12-2026 '" +
                         kSample + "' >'" + page + "'")
                            .c_str()),
            0);
  std::string dom = testing_support::captureOutput("timeout 120 chromium " + chromiumFlags(dir) +
                                                   " --dump-dom 'file://" + page + "' 2>/dev/null");
  ASSERT_NE(dom.find("</html>"), std::string::npos) << "no document from chromium:\n" << dom;

  EXPECT_NE(dom.find("<title>" + kSample + "</title>"), std::string::npos);
  std::vector<std::vector<std::string>> screens = screensOf(dom);
  ASSERT_EQ(screens.size(), 3u);
  // Page one: 22 lines and the prompt; page two's first screen: 22 lines and
  // the prompt; its hour screen: 15 lines.
  const std::size_t heights[3] = {23, 23, 15};
  for (std::size_t s = 0; s < 3; ++s) {
    EXPECT_EQ(screens[s].size(), heights[s]) << "screen " << s + 1;
    for (std::size_t r = 0; r < screens[s].size(); ++r)
      EXPECT_EQ(codePoints(screens[s][r]), 80u) << "screen " << s + 1 << " row " << r + 1;
  }
  EXPECT_EQ(screens[0][0].substr(0, 23), "BBS Ravendolquist v1.0 ");
  EXPECT_EQ(screens[0][22].substr(0, 13), "Press any key");
  EXPECT_NE(screens[0][0].find(" - 03-12-2026 "), std::string::npos);

  // The cells where both shares cover the bar: the upper half block in
  // magenta over a green background.
  std::map<std::string, std::string> foregrounds = classColors(dom, "color");
  std::map<std::string, std::string> backgrounds = classColors(dom, "background-color");
  std::regex barCell("<span class=\"([a-z0-9]+) ([a-z0-9]+)\">▀");
  int bothShares = 0;
  for (auto it = std::sregex_iterator(dom.begin(), dom.end(), barCell);
       it != std::sregex_iterator(); ++it) {
    if (foregrounds[(*it)[1].str()] == "#AA00AA" && backgrounds[(*it)[2].str()] == "#00AA00")
      ++bothShares;
  }
  // One run per bar that has a common part: 7 weekdays, 2 graphics, 5 speeds
  // and 17 of the 24 hours.
  EXPECT_EQ(bothShares, 31);
}

std::size_t occurrences(const std::string& text, const std::string& pattern) {
  std::size_t n = 0;
  for (std::size_t at = text.find(pattern); at != std::string::npos;
       at = text.find(pattern, at + 1))
    ++n;
  return n;
}

// The example board's bulletin, as a new user's first run writes it: the
// browser's page must hold a magenta-on-green run for every bar whose shares
// overlap ("@25@" and an upper half block in the file) and a green run for
// every year-to-date excess ("@02@" and a lower half block).
TEST(ViewerInChromium, ExampleBoardBulletinShowsItsBarsInThePaletteColours) {
  if (testing_support::kNoShell) GTEST_SKIP() << testing_support::kNoShell;
  if (!haveChromium()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
  ScratchDirectory dir;
  std::string bulletin = testing_support::writeExampleBulletin(dir);
  ASSERT_FALSE(bulletin.empty());
  std::string page = dir.pathOf("example.html");
  ASSERT_EQ(
      std::system((std::string(BULLETINVIEW_BINARY) + " --html '" + bulletin + "' >'" + page + "'")
                      .c_str()),
      0);
  std::string dom = testing_support::captureOutput("timeout 120 chromium " + chromiumFlags(dir) +
                                                   " --dump-dom 'file://" + page + "' 2>/dev/null");
  ASSERT_NE(dom.find("</html>"), std::string::npos) << "no document from chromium:\n" << dom;

  std::vector<std::vector<std::string>> screens = screensOf(dom);
  ASSERT_EQ(screens.size(), 3u);
  for (std::size_t s = 0; s < 3; ++s) {
    for (std::size_t r = 0; r < screens[s].size(); ++r)
      EXPECT_EQ(codePoints(screens[s][r]), 80u) << "screen " << s + 1 << " row " << r + 1;
  }
  std::string bytes = dir.read("board/BULLETIN.BBS");
  std::map<std::string, std::string> foregrounds = classColors(dom, "color");
  std::map<std::string, std::string> backgrounds = classColors(dom, "background-color");
  std::size_t bothShares = 0, yearOnly = 0;
  std::regex cell("<span class=\"([a-z0-9]+) ([a-z0-9]+)\">(▀|▄)");
  for (auto it = std::sregex_iterator(dom.begin(), dom.end(), cell); it != std::sregex_iterator();
       ++it) {
    const std::string fg = foregrounds[(*it)[1].str()], bg = backgrounds[(*it)[2].str()];
    if ((*it)[3].str() == "▀" && fg == "#AA00AA" && bg == "#00AA00") ++bothShares;
    if ((*it)[3].str() == "▄" && fg == "#00AA00" && bg == "#000000") ++yearOnly;
  }
  EXPECT_EQ(bothShares, occurrences(bytes, "@25@\xDF"));
  EXPECT_EQ(yearOnly, occurrences(bytes, "@02@\xDC"));
  EXPECT_GT(bothShares, 10u);
}

TEST(ViewerInChromium, ScreenshotScriptSizesThePictureToThePage) {
  if (testing_support::kNoShell) GTEST_SKIP() << testing_support::kNoShell;
  if (!haveChromium()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
  ScratchDirectory dir;
  std::string png = dir.pathOf("sample.png");
  // The script runs the program file it is given; the test's command for
  // bulletinview may put an emulator in front of it.
  std::string viewer = dir.pathOf("bulletinview");
  dir.write("bulletinview", "#!/bin/sh\nexec " BULLETINVIEW_BINARY " \"$@\"\n");
  ::chmod(viewer.c_str(), 0755);
  std::string command = "BULLETINVIEW='" + viewer + "' '" +
                        TEST_DATA_DIR "/../../scripts/screenshot-bulletin' --date 03-12-2026 '" +
                        kSample + "' '" + png + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string bytes = dir.read("sample.png");
  ASSERT_GE(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  auto bigEndian = [&](std::size_t at) {
    return (static_cast<unsigned char>(bytes[at]) << 24) |
           (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) |
           static_cast<unsigned char>(bytes[at + 3]);
  };
  // 80 columns and 16 pixels each side; 61 rows of 19 pixels, 16 above the
  // page and 16 below each of the 3 screens.
  EXPECT_EQ(bigEndian(16), 802u);
  EXPECT_EQ(bigEndian(20), 16u + 61u * 19u + 3u * 16u);
}

}  // namespace
