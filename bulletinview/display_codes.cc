/*
 * Splits code page 437 bytes into text runs and display codes without copying them: each item
 * views the caller's buffer, which must outlive it. takeDisplayItem cuts one item off the front of
 * a view and is the single step behind both the full parse and the quick test for codes. Their
 * loops first cut the bytes with readableContent, then run until the view is empty.
 */
#include "bulletinview/display_codes.h"

#include <array>
#include <optional>
#include <utility>

namespace bulletinview {
namespace {

constexpr char kEndOfFile = 26;

std::optional<std::uint8_t> hexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  return std::nullopt;
}

// The code that begins at rest[0] == '@', if a whole one does.
std::optional<DisplayItem> codeAt(std::string_view rest) {
  static constexpr std::array<std::pair<std::string_view, DisplayCode>, 4> kNamed = {{
      {"@CLS@", DisplayCode::ClearScreen},
      {"@PAUSE@", DisplayCode::Pause},
      {"@DATE@", DisplayCode::Date},
      {"@BBS@", DisplayCode::BoardName},
  }};
  for (const auto& [name, code] : kNamed) {
    if (rest.starts_with(name)) return DisplayItem{code, rest.substr(0, name.size())};
  }
  // The size test keeps rest[3] in range. "@1F@" gives background 1 and foreground 15; "@0G@"
  // fails at its second digit and stays text.
  if (rest.size() >= 4 && rest[3] == '@') {
    std::optional<std::uint8_t> background = hexDigit(rest[1]);
    std::optional<std::uint8_t> foreground = hexDigit(rest[2]);
    if (background && foreground)
      return DisplayItem{DisplayCode::Colors, rest.substr(0, 4), *background, *foreground};
  }
  return std::nullopt;
}

}  // namespace

std::string_view readableContent(std::string_view cp437) {
  // Without a character 26, find gives npos and substr keeps everything.
  return cp437.substr(0, cp437.find(kEndOfFile));
}

// A non-empty rest loses at least one character per call, which is what ends the callers' loops.
DisplayItem takeDisplayItem(std::string_view& rest) {
  std::size_t at = 0;
  for (; at < rest.size(); ++at) {
    if (rest[at] != '@') continue;
    std::optional<DisplayItem> code = codeAt(rest.substr(at));
    if (!code) continue;  // the "@" stays in the text; the next character may start a code
    if (at == 0) {
      rest.remove_prefix(code->text.size());
      return *code;
    }
    break;
  }
  // Here at is the start of the next code or the end of rest: "AB@0B@" returns "AB" and leaves
  // "@0B@" for the next call.
  DisplayItem text{DisplayCode::Text, rest.substr(0, at)};
  rest.remove_prefix(at);
  return text;
}

std::vector<DisplayItem> parseDisplayCodes(std::string_view cp437) {
  std::vector<DisplayItem> items;
  for (std::string_view rest = readableContent(cp437); !rest.empty();)
    items.push_back(takeDisplayItem(rest));
  return items;
}

bool holdsDisplayCodes(const std::vector<DisplayItem>& items) {
  for (const DisplayItem& item : items) {
    if (item.code != DisplayCode::Text) return true;
  }
  return false;
}

bool holdsDisplayCodes(std::string_view cp437) {
  // Runs at most twice, however long the file: a text item stops right before a code or at the
  // end.
  for (std::string_view rest = readableContent(cp437); !rest.empty();) {
    if (takeDisplayItem(rest).code != DisplayCode::Text) return true;
  }
  return false;
}

}  // namespace bulletinview
