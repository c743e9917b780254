// Template filling, the DOS "print using" way.
//
// Implementation details: a template is plain text with fields in it. Text
// fields are "\", blanks, "\" (as wide as the whole group), "!" (1 wide) and
// "&" (the whole item). A number field is an optional leading "+", then one
// of "**$", "**", "$$", "#" or ".#", further "#" (and "," after a "#" or ","),
// an optional "." with "#" decimal places, an optional "^^^^" or "^^^^^", and
// an optional trailing "-" or "+" (plain text after a field with a leading
// "+"). "_" makes the next character plain. Items fill the fields in order;
// when they outnumber the fields the template starts again from its
// beginning, and after the last item its plain text is copied up to the next
// field or the template's end. Numbers are rounded half away from zero on
// their 16-digit decimal expansion, right-aligned, and written as "%" and the
// whole number when 1 to 4 places too wide, or "%" and the exponent form when
// 5 or more.
#include "textio/template.h"

#include <algorithm>
#include <cstdlib>

#include "textio/number_text.h"

namespace textio {
namespace {

using platform::ErrorMessage;

// Places before the point, the point and the decimal places together.
constexpr int kMaxNumberPlaces = 24;
constexpr int kPlainExponentDigits = 2;

struct NumberField {
  int placesBeforePoint = 0;  // each "#" and ",", 2 for "$$"/"**", 3 for "**$", 1 for "+"
  int decimalPlaces = 0;
  bool hasPoint = false;
  bool commas = false;
  bool starFill = false;
  bool dollar = false;
  bool leadingSign = false;
  char trailingSign = 0;   // '-', '+', or 0 for none
  int exponentDigits = 0;  // 2 for "^^^^", 3 for "^^^^^", 0 for the plain form
};

struct Field {
  std::size_t end = 0;  // position just after the field in the template
  bool isText = false;
  int textWidth = 0;  // -1: as wide as the item
  NumberField number;
};

bool startsWith(std::string_view text, std::size_t at, std::string_view prefix) {
  return text.substr(at, prefix.size()) == prefix;
}

// The number field whose body begins at `at` (after any leading "+", which
// the caller has put into `field`), or nothing if no number field begins there.
std::optional<Field> numberFieldAt(std::string_view text, std::size_t at, NumberField field) {
  std::size_t k = at;
  if (startsWith(text, k, "**$")) {
    field.starFill = field.dollar = true;
    field.placesBeforePoint += 3;
    k += 3;
  } else if (startsWith(text, k, "**")) {
    field.starFill = true;
    field.placesBeforePoint += 2;
    k += 2;
  } else if (startsWith(text, k, "$$")) {
    field.dollar = true;
    field.placesBeforePoint += 2;
    k += 2;
  } else if (startsWith(text, k, "#")) {
    field.placesBeforePoint += 1;
    k += 1;
  } else if (!startsWith(text, k, ".#")) {
    return std::nullopt;
  }
  // A "," belongs to the field only among its "#": after "$$" it is plain.
  while (k < text.size() &&
         (text[k] == '#' || (text[k] == ',' && (text[k - 1] == '#' || text[k - 1] == ',')))) {
    if (text[k] == ',') field.commas = true;
    ++field.placesBeforePoint;
    ++k;
  }
  // A "." not followed by "#" ends the field and is plain text.
  if (startsWith(text, k, ".#")) {
    field.hasPoint = true;
    ++k;
    while (k < text.size() && text[k] == '#') {
      ++field.decimalPlaces;
      ++k;
    }
  }
  if (startsWith(text, k, "^^^^^")) {
    field.exponentDigits = 3;
    k += 5;
  } else if (startsWith(text, k, "^^^^")) {
    field.exponentDigits = 2;
    k += 4;
  }
  if (!field.leadingSign && k < text.size() && (text[k] == '-' || text[k] == '+')) {
    field.trailingSign = text[k];
    ++k;
  }
  return Field{.end = k, .isText = false, .textWidth = 0, .number = field};
}

std::optional<Field> textField(std::size_t end, int width) {
  return Field{.end = end, .isText = true, .textWidth = width, .number = {}};
}

// The field that begins at `at`, if one does.
std::optional<Field> fieldAt(std::string_view text, std::size_t at) {
  switch (text[at]) {
    case '\\': {
      std::size_t k = at + 1;
      while (k < text.size() && text[k] == ' ') ++k;
      if (k < text.size() && text[k] == '\\') return textField(k + 1, static_cast<int>(k + 1 - at));
      return std::nullopt;
    }
    case '!':
      return textField(at + 1, 1);
    case '&':
      return textField(at + 1, -1);
    case '+':
      return numberFieldAt(text, at + 1, NumberField{.placesBeforePoint = 1, .leadingSign = true});
    case '#':
    case '.':
    case '$':
    case '*':
      return numberFieldAt(text, at, NumberField{});
    default:
      return std::nullopt;
  }
}

// Copies the plain text from `position` up to the next field and returns that
// field, with `position` at its start; at the template's end returns nothing.
std::optional<Field> copyPlainText(std::string_view text, std::size_t& position, std::string& out) {
  while (position < text.size()) {
    if (text[position] == '_') {
      // The next character is plain; a "_" at the very end stands for itself.
      if (position + 1 < text.size()) ++position;
    } else if (std::optional<Field> field = fieldAt(text, position)) {
      return field;
    }
    out += text[position];
    ++position;
  }
  return std::nullopt;
}

void writeTextField(const Field& field, std::string_view item, std::string& out) {
  if (field.textWidth < 0) {
    out += item;
    return;
  }
  std::size_t width = static_cast<std::size_t>(field.textWidth);
  std::string_view shown = item.substr(0, width);
  out += shown;
  out.append(width - shown.size(), ' ');
}

// A magnitude rounded to a number of significant digits:
// 0.digits[0..count) x 10^exponent10, the digits past count being zero.
// count 0 is zero.
struct RoundedDigits {
  char digits[16];
  int count;
  int exponent10;
};

// Rounds half away from zero, keeping `keep` significant digits (any number,
// 0 or below included) of the value's 16-digit expansion.
RoundedDigits roundToSignificant(const DecimalExpansion& value, int keep) {
  RoundedDigits rounded{};
  rounded.exponent10 = value.exponent10;
  if (value.digits[0] == '0' || keep < 0) return rounded;
  if (keep >= 16) {
    std::copy_n(value.digits, 16, rounded.digits);
    rounded.count = 16;
    return rounded;
  }
  std::copy_n(value.digits, keep, rounded.digits);
  rounded.count = keep;
  if (value.digits[keep] >= '5') {
    int i = keep - 1;
    while (i >= 0 && rounded.digits[i] == '9') rounded.digits[i--] = '0';
    if (i >= 0) {
      ++rounded.digits[i];
    } else {
      // All nines (or no digit kept): the next power of ten.
      rounded.digits[0] = '1';
      rounded.count = std::max(keep, 1);
      ++rounded.exponent10;
    }
  }
  return rounded;
}

// The digit of the place worth 10^power.
char digitAt(const RoundedDigits& rounded, int power) {
  int index = rounded.exponent10 - 1 - power;
  return index >= 0 && index < rounded.count ? rounded.digits[index] : '0';
}

// The sign written in front of the digits, or 0 for none.
char signInFront(const NumberField& field, bool negative) {
  if (field.trailingSign != 0) return 0;
  if (negative) return '-';
  return field.leadingSign ? '+' : 0;
}

void writeTrailingSign(const NumberField& field, bool negative, std::string& out) {
  if (field.trailingSign == '-') out += negative ? '-' : ' ';
  if (field.trailingSign == '+') out += negative ? '-' : '+';
}

void writeExponentForm(const NumberField& field, const DecimalExpansion& value, bool negative,
                       std::string& out) {
  // One place before the point goes to the sign unless the sign stands behind;
  // a field with no place before the point shows only a "-", in front of it.
  bool signPlace = field.trailingSign == 0 && field.placesBeforePoint > 0;
  int integerDigits = std::max(field.placesBeforePoint - signPlace - field.dollar, 0);
  if (integerDigits + field.decimalPlaces == 0) integerDigits = 1;
  int digitCount = integerDigits + field.decimalPlaces;
  RoundedDigits rounded = roundToSignificant(value, digitCount);
  int exponent = rounded.count == 0 ? 0 : rounded.exponent10 - integerDigits;

  char sign = signInFront(field, negative);
  if (signPlace || sign != 0) out += sign != 0 ? sign : ' ';
  if (field.dollar) out += '$';
  for (int i = 0; i < digitCount; ++i) {
    if (field.hasPoint && i == integerDigits) out += '.';
    out += i < rounded.count ? rounded.digits[i] : '0';
  }
  out += 'E';
  out += exponent < 0 ? '-' : '+';
  char exponentText[8];
  int length = 0;
  for (int magnitude = std::abs(exponent); magnitude > 0; magnitude /= 10) {
    exponentText[length++] = static_cast<char>('0' + magnitude % 10);
  }
  int minimumDigits = field.exponentDigits != 0 ? field.exponentDigits : kPlainExponentDigits;
  out.append(static_cast<std::size_t>(std::max(minimumDigits - length, 0)), '0');
  while (length > 0) out += exponentText[--length];
  writeTrailingSign(field, negative, out);
}

void writeNumberField(const NumberField& field, double number, std::string& out) {
  DecimalExpansion value = decimalExpansion(number);
  bool negative = number < 0;  // -0.0 shows no sign
  if (field.exponentDigits != 0) {
    writeExponentForm(field, value, negative, out);
    return;
  }
  RoundedDigits rounded = roundToSignificant(value, value.exponent10 + field.decimalPlaces);
  int integerDigits = rounded.count == 0 ? 0 : std::max(rounded.exponent10, 0);
  char sign = signInFront(field, negative);
  int length = (sign != 0) + field.dollar + integerDigits;
  if (field.commas && integerDigits > 0) length += (integerDigits - 1) / 3;
  // Without decimal places the "0" is the whole number and always shows.
  bool zeroBeforePoint =
      integerDigits == 0 && (!field.hasPoint || length < field.placesBeforePoint);
  length += zeroBeforePoint;

  int excess = length - field.placesBeforePoint;
  if (excess >= 5) {
    out += '%';
    writeExponentForm(field, value, negative, out);
    return;
  }
  if (excess > 0) {
    out += '%';
  } else {
    out.append(static_cast<std::size_t>(-excess), field.starFill ? '*' : ' ');
  }
  if (sign != 0) out += sign;
  if (field.dollar) out += '$';
  if (zeroBeforePoint) out += '0';
  for (int power = integerDigits - 1; power >= 0; --power) {
    out += digitAt(rounded, power);
    if (field.commas && power > 0 && power % 3 == 0) out += ',';
  }
  if (field.hasPoint) {
    out += '.';
    for (int power = -1; power >= -field.decimalPlaces; --power) out += digitAt(rounded, power);
  }
  writeTrailingSign(field, negative, out);
}

// A number item, widened exactly: float and int16 both fit in a double.
double numberValue(const TemplateItem& item) {
  if (const float* value = std::get_if<float>(&item)) return *value;
  if (const std::int16_t* value = std::get_if<std::int16_t>(&item)) return *value;
  return std::get<double>(item);
}

// Writes one item into its field, or returns the error that stops the filling.
std::optional<ErrorMessage> fillField(const Field& field, const TemplateItem& item,
                                      std::string& out) {
  const std::string_view* text = std::get_if<std::string_view>(&item);
  if (field.isText) {
    if (text == nullptr) return ErrorMessage::TypeMismatch;
    writeTextField(field, *text, out);
    return std::nullopt;
  }
  const NumberField& number = field.number;
  if (number.placesBeforePoint + number.hasPoint + number.decimalPlaces > kMaxNumberPlaces) {
    return ErrorMessage::IllegalFunctionCall;
  }
  if (text != nullptr) return ErrorMessage::TypeMismatch;
  writeNumberField(number, numberValue(item), out);
  return std::nullopt;
}

}  // namespace

FilledTemplate formatTemplate(std::string_view templateText, std::span<const TemplateItem> items) {
  FilledTemplate result;
  if (items.empty()) return result;
  std::string& out = result.text;
  out.reserve(templateText.size() + 16);
  std::size_t position = 0;
  for (const TemplateItem& item : items) {
    bool fromStart = position == 0;
    std::optional<Field> field = copyPlainText(templateText, position, out);
    if (!field && !fromStart) {
      position = 0;
      field = copyPlainText(templateText, position, out);
    }
    if (!field) {
      // The template has no field at all; it has been written once.
      result.error = ErrorMessage::IllegalFunctionCall;
      return result;
    }
    if (std::optional<ErrorMessage> error = fillField(*field, item, out)) {
      result.error = error;
      return result;
    }
    position = field->end;
  }
  copyPlainText(templateText, position, out);
  return result;
}

void fillTemplate(TextWriter& writer, std::string_view templateText,
                  std::initializer_list<TemplateItem> items, bool endLine) {
  FilledTemplate filled = formatTemplate(templateText, std::span(items.begin(), items.size()));
  writer.writeText(filled.text);
  // A failure stops the line where it arose: no line end after it.
  if (filled.error) platform::raise(*filled.error);
  if (endLine) writer.endLine();
}

}  // namespace textio
