// Template filling: a template's plain text copied, its text and number
// fields filled from an ordered list of items, byte for byte as the bulletin
// needs it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/failure.h"
#include "textio/text_writer.h"

namespace textio {

using TemplateItem = std::variant<float, double, std::int16_t, std::string_view>;

struct FilledTemplate {
  std::string text;                             // what is written, up to any error
  std::optional<platform::ErrorMessage> error;  // raised after text is written
};

// The pure formatter: no line end is added.
FilledTemplate formatTemplate(std::string_view templateText, std::span<const TemplateItem> items);

// Writes the filled template through writer, then CR LF when endLine; raises
// the formatter's error after writing the text before it.
void fillTemplate(TextWriter& writer, std::string_view templateText,
                  std::initializer_list<TemplateItem> items, bool endLine);

}  // namespace textio
