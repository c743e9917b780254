// Template filling with arbitrary templates and items. Input: a byte of
// flags, a byte for the number of items, the items (a type byte, then 4, 8,
// 2 bytes of number or a length byte and text), and the template's bytes.
// Flags choose a shape with a hand-derived expectation: a run of "#" filled
// with 16-bit integers (right-aligned, or "%" and the digits when 1 to 4
// columns short), or a "\  \" text field filled with texts (padded or cut).
// Always: formatTemplate and fillTemplate agree byte for byte, failure for
// failure; the writer's column matches what was written; a template with no
// field character is written once and then "Illegal function call".
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "textio/template.h"
#include "textio/text_writer.h"

namespace {

using textio::TemplateItem;

constexpr std::size_t kMaxItems = 8;

// fillTemplate takes its items as a braced list; spell out each count.
void fillWith(textio::TextWriter& writer, std::string_view templateText,
              const std::vector<TemplateItem>& v, bool endLine) {
  switch (v.size()) {
    case 0:
      textio::fillTemplate(writer, templateText, {}, endLine);
      break;
    case 1:
      textio::fillTemplate(writer, templateText, {v[0]}, endLine);
      break;
    case 2:
      textio::fillTemplate(writer, templateText, {v[0], v[1]}, endLine);
      break;
    case 3:
      textio::fillTemplate(writer, templateText, {v[0], v[1], v[2]}, endLine);
      break;
    case 4:
      textio::fillTemplate(writer, templateText, {v[0], v[1], v[2], v[3]}, endLine);
      break;
    case 5:
      textio::fillTemplate(writer, templateText, {v[0], v[1], v[2], v[3], v[4]}, endLine);
      break;
    case 6:
      textio::fillTemplate(writer, templateText, {v[0], v[1], v[2], v[3], v[4], v[5]}, endLine);
      break;
    case 7:
      textio::fillTemplate(writer, templateText, {v[0], v[1], v[2], v[3], v[4], v[5], v[6]},
                           endLine);
      break;
    default:
      textio::fillTemplate(writer, templateText, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]},
                           endLine);
      break;
  }
}

std::uint8_t columnAfter(std::string_view text) {
  std::uint8_t column = 0;
  for (unsigned char c : text) {
    if (c == '\r')
      column = 0;
    else if (c >= 32)
      ++column;
  }
  return column;
}

enum Shape : std::uint8_t { kFree, kNumberRun, kTextField };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::ByteCursor input(data, size);
  std::uint8_t flags = input.byte();
  bool endLine = flags & 1;
  Shape shape = static_cast<Shape>((flags >> 1) % 3);
  std::size_t count = input.byte() % (kMaxItems + 1);

  std::vector<std::string> texts;  // backing for the text items
  texts.reserve(kMaxItems);
  std::vector<TemplateItem> items;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t type = shape == kNumberRun ? 2 : shape == kTextField ? 3 : input.byte() % 4;
    switch (type) {
      case 0:
        items.emplace_back(input.value<float>());
        break;
      case 1:
        items.emplace_back(input.value<double>());
        break;
      case 2:
        items.emplace_back(input.value<std::int16_t>());
        break;
      default:
        texts.push_back(input.bytes(input.byte() % 80));
        items.emplace_back(std::string_view(texts.back()));
        break;
    }
  }
  std::string templateText;
  std::size_t width = 0;
  if (shape == kNumberRun) {
    width = 1 + input.byte() % 24;
    templateText.assign(width, '#');
  } else if (shape == kTextField) {
    width = 2 + input.byte() % 80;
    templateText = "\\" + std::string(width - 2, ' ') + "\\";
  } else {
    templateText = input.rest();
  }

  textio::FilledTemplate filled = textio::formatTemplate(templateText, items);

  std::string written;
  std::optional<platform::ErrorMessage> error;
  std::uint8_t column = 0;
  {
    textio::TextWriter writer = textio::memoryWriter(written);
    error = fuzzing::failureOf([&] {
      fillWith(writer, templateText, items, endLine);
      column = writer.column();
      writer.close();
    });
  }
  std::string expectedWritten = filled.text + (endLine && !filled.error ? "\r\n" : "");
  if (error != filled.error || written != expectedWritten) {
    fuzzing::mismatch("fillTemplate \"" + fuzzing::visible(written) + "\" (" +
                      fuzzing::messageName(error) + ") but formatTemplate \"" +
                      fuzzing::visible(filled.text) + "\" (" + fuzzing::messageName(filled.error) +
                      ") for template \"" + fuzzing::visible(templateText) + "\"");
  }
  if (!error && column != columnAfter(written)) fuzzing::mismatch("writer column");

  if (shape == kFree && !items.empty() &&
      templateText.find_first_of("#\\!&.$*+-_^,") == std::string::npos) {
    if (filled.text != templateText ||
        filled.error != platform::ErrorMessage::IllegalFunctionCall) {
      fuzzing::mismatch("fieldless template \"" + fuzzing::visible(templateText) + "\" gave \"" +
                        fuzzing::visible(filled.text) + "\"");
    }
  }

  if (shape != kFree) {
    std::string expected;
    for (const TemplateItem& item : items) {
      if (shape == kNumberRun) {
        std::string digits = std::to_string(std::get<std::int16_t>(item));
        if (digits.size() <= width) {
          expected += std::string(width - digits.size(), ' ') + digits;
        } else if (digits.size() - width <= 4) {
          expected += "%" + digits;
        } else {
          return 0;  // the exponent form's layout is not pinned down
        }
      } else {
        std::string_view text = std::get<std::string_view>(item);
        expected += text.size() >= width
                        ? std::string(text.substr(0, width))
                        : std::string(text) + std::string(width - text.size(), ' ');
      }
    }
    if (filled.error || filled.text != expected) {
      fuzzing::mismatch("template \"" + fuzzing::visible(templateText) + "\" gave \"" +
                        fuzzing::visible(filled.text) + "\", expected \"" +
                        fuzzing::visible(expected) + "\"");
    }
  }
  return 0;
}
