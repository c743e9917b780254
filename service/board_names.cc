/*
 * Builds the dotted names the service gives to taken requests and marker temporaries, and
 * recognises such names among directory entries. The builders and isServiceLeftover must keep to
 * the same pattern, or leftovers go unnoticed.
 */
#include "service/board_names.h"

#include <algorithm>

namespace service {
namespace {

bool isDecimal(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isRandom(std::string_view text, std::size_t length) {
  return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
         });
}

// What follows "." + name + "." at the start of entry, or nothing. The names
// here are built by appending: GCC 12 at -O2 warns falsely (-Wrestrict) of
// "." + a temporary.
bool afterStem(std::string_view entry, std::string_view name, std::string_view& rest) {
  std::string stem(".");
  stem.append(name).append(".");
  if (!entry.starts_with(stem)) return false;
  rest = entry.substr(stem.size());
  return true;
}

}  // namespace

// A request "r" with inode 42 becomes ".r.42".
std::string takenRequestName(std::string_view request, ino_t inode) {
  std::string taken(".");
  taken.append(request).append(".").append(std::to_string(inode));
  return taken;
}

std::string markerTemporaryStem(std::string_view marker) {
  std::string stem(".");
  stem.append(marker).append(".");
  return stem;
}

bool isServiceLeftover(std::string_view entry) {
  std::string_view rest;
  for (std::string_view request : kRequestNames) {
    if (!afterStem(entry, request, rest)) continue;
    std::size_t dot = rest.find('.');
    // The inode alone, as takenRequestName writes it; an empty rest is refused.
    if (dot == std::string_view::npos) return isDecimal(rest);
    // The second form adds a dot and a random part; a further dot fails isRandom, so ".r.42.a.b"
    // is no leftover.
    return isDecimal(rest.substr(0, dot)) && isRandom(rest.substr(dot + 1), kAsideRandom);
  }
  for (std::string_view marker : {kDoneMarker, kFailureMarker}) {
    if (afterStem(entry, marker, rest)) return isRandom(rest, kTemporaryRandom);
  }
  return false;
}

}  // namespace service
