/*
 * Reads the command line once, left to right, into Options, and stops with a message at the first
 * argument it cannot use. Values are copied into strings, so the result does not depend on the
 * arguments' storage. When an option is repeated, the last one wins, while a second file is an
 * error.
 */
#include "bulletinview/options.h"

namespace bulletinview {
namespace {

bool allDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Expects digits only, already checked; the four of a year cannot overflow an int.
int number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// month indexes the table, so it must be 1 to 12. February has 29 days in 2000 but 28 in 1900.
int daysInMonth(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool isDateText(std::string_view text) {
  // The length is tested first, which keeps the indexing and the substr calls below in range.
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return false;
  std::string_view month = text.substr(0, 2), day = text.substr(3, 2), year = text.substr(6, 4);
  if (!allDigits(month) || !allDigits(day) || !allDigits(year)) return false;
  int m = number(month), d = number(day), y = number(year);
  // The month's range is tested before daysInMonth uses it. "02-29-2023" fails because 29 exceeds
  // 28.
  return y >= 1 && m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(m, y);
}

ParsedOptions parseOptions(std::span<const std::string_view> args) {
  Options options;
  bool haveFile = false;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // A lone "-" counts as a file name, and so does everything after "--".
    if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
      if (haveFile) return {std::nullopt, "only one BULLETIN may be given"};
      options.file = std::string(arg);
      haveFile = true;
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // The first "=" splits the argument, so "--bbs=A=B" has the value "A=B". Equal sizes below
    // mean there was no "=".
    std::string_view name = arg.substr(0, arg.find('='));
    std::optional<std::string_view> value;
    if (name.size() < arg.size()) value = arg.substr(name.size() + 1);
    auto takesValue = [&]() -> bool {
      if (value) return true;
      if (i + 1 >= args.size()) return false;
      // Moving i on keeps the loop from reading the value as an argument of its own, even when it
      // starts with "-".
      value = args[++i];
      return true;
    };
    // With a value, as in "--help=x", the flag matches no branch and ends as an unknown option.
    if (name == "--help" && !value) {
      options.help = true;
    } else if (name == "--version" && !value) {
      options.version = true;
    } else if (name == "--html" && !value) {
      options.html = true;
    } else if (name == "--color") {
      if (!takesValue()) return {std::nullopt, "--color needs auto, always or never"};
      if (*value == "auto") {
        options.color = ColorChoice::Auto;
      } else if (*value == "always") {
        options.color = ColorChoice::Always;
      } else if (*value == "never") {
        options.color = ColorChoice::Never;
      } else {
        return {std::nullopt,
                "--color needs auto, always or never, not '" + std::string(*value) + "'"};
      }
    } else if (name == "--date") {
      if (!takesValue()) return {std::nullopt, "--date needs a date MM-DD-YYYY"};
      if (!isDateText(*value))
        return {std::nullopt,
                "--date needs a real date MM-DD-YYYY, not '" + std::string(*value) + "'"};
      options.date = std::string(*value);
    } else if (name == "--bbs") {
      if (!takesValue()) return {std::nullopt, "--bbs needs a board name"};
      options.boardName = std::string(*value);
      options.boardNamed = true;
    } else if (name == "--output") {
      if (!takesValue() || value->empty()) return {std::nullopt, "--output needs a FILE"};
      options.output = std::string(*value);
    } else {
      return {std::nullopt, "unknown option '" + std::string(arg) + "'"};
    }
  }
  return {options, ""};
}

}  // namespace bulletinview
