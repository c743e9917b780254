// The names of the files that saves and the board lock put beside their
// targets, the same on every host. Characters are bytes on POSIX and UTF-16
// units on Windows.
//
// A temporary is "." + the target's name + ".logtally-" + six letters and
// digits. Where that leaves no room (a name longer than the directory takes),
// it is shortened: "." + the first 32 characters of the name + "~" + the
// 32-bit FNV-1a hash of the whole name's UTF-8 bytes as 8 lower-case hex
// digits + ".logtally-" + six letters and digits. The hash keeps one target's
// shortened temporaries apart from every other target's names, whatever they
// share in their first 32 characters.
//
// The board lock's file is "." + the statistics file's name + ".logtally.lock";
// it never has the form of a temporary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::string_view kTemporaryMarker = ".logtally-";
inline constexpr std::string_view kLockFileSuffix = ".logtally.lock";
inline constexpr std::size_t kShortenedNameLength = 32;
inline constexpr std::size_t kRandomCharacters = 6;
inline constexpr std::size_t kNameHashDigits = 8;

// 32-bit FNV-1a over the UTF-8 bytes of a name: over the bytes as they are
// for char, and over the UTF-8 form of UTF-16 units otherwise (an unpaired
// surrogate taken as the three bytes of its own code).
template <class Char>
constexpr std::uint32_t nameHash(std::basic_string_view<Char> name) {
  std::uint32_t hash = 2166136261u;
  auto add = [&hash](std::uint32_t byte) { hash = (hash ^ (byte & 0xFFu)) * 16777619u; };
  for (std::size_t i = 0; i < name.size(); ++i) {
    std::uint32_t unit = static_cast<std::uint32_t>(name[i]);
    if constexpr (sizeof(Char) == 1) {
      add(unit);
      continue;
    } else {
      std::uint32_t code = unit & 0xFFFFu;
      if (code >= 0xD800 && code < 0xDC00 && i + 1 < name.size()) {
        std::uint32_t low = static_cast<std::uint32_t>(name[i + 1]) & 0xFFFFu;
        if (low >= 0xDC00 && low < 0xE000) {
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          ++i;
        }
      }
      if (code < 0x80) {
        add(code);
      } else if (code < 0x800) {
        add(0xC0 | (code >> 6));
        add(0x80 | (code & 0x3F));
      } else if (code < 0x10000) {
        add(0xE0 | (code >> 12));
        add(0x80 | ((code >> 6) & 0x3F));
        add(0x80 | (code & 0x3F));
      } else {
        add(0xF0 | (code >> 18));
        add(0x80 | ((code >> 12) & 0x3F));
        add(0x80 | ((code >> 6) & 0x3F));
        add(0x80 | (code & 0x3F));
      }
    }
  }
  return hash;
}

// The temporary's name without its random characters.
template <class Char>
std::basic_string<Char> temporaryStem(std::basic_string_view<Char> name, bool shortened) {
  std::basic_string<Char> stem(1, Char('.'));
  if (shortened) {
    stem += name.substr(0, kShortenedNameLength);
    stem += Char('~');
    std::uint32_t hash = nameHash(name);
    for (std::size_t digit = kNameHashDigits; digit-- > 0;)
      stem += Char("0123456789abcdef"[(hash >> (4 * digit)) & 0xF]);
  } else {
    stem += name;
  }
  for (char c : kTemporaryMarker) stem += Char(c);
  return stem;
}

// Whether a save of a target named name, in a directory whose entries hold at
// most nameMax characters, writes its temporary under the shortened name: the
// writer shortens only when the whole name does not fit.
template <class Char>
bool temporaryIsShortened(std::basic_string_view<Char> name, std::size_t nameMax) {
  return temporaryStem(name, false).size() + kRandomCharacters > nameMax;
}

// True when entry is the name of one of the temporaries of a target named
// name, in a directory whose entries hold at most nameMax characters.
template <class Char>
bool isTemporaryOf(std::basic_string_view<Char> entry, std::basic_string_view<Char> name,
                   std::size_t nameMax) {
  std::basic_string<Char> stem = temporaryStem(name, temporaryIsShortened(name, nameMax));
  if (entry.size() != stem.size() + kRandomCharacters || entry.substr(0, stem.size()) != stem)
    return false;
  for (Char c : entry.substr(stem.size())) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// The name of the board lock's file beside a statistics file named name.
template <class Char>
std::basic_string<Char> lockFileName(std::basic_string_view<Char> name) {
  std::basic_string<Char> lock(1, Char('.'));
  lock += name;
  for (char c : kLockFileSuffix) lock += Char(c);
  return lock;
}

}  // namespace platform
