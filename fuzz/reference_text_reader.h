// A second reading of the text-file rules, for the fuzz targets to hold the
// streaming TextReader against. It works on the whole file at once: the
// content ends at the first character 26 and every character 0 is taken out
// before anything is read, so the rules below see only visible characters,
// and the LF after a line-ending CR is consumed at once instead of lazily.
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/reference_number_rule.h"
#include "platform/failure.h"

namespace fuzzing {

template <class T>
struct ReferenceResult {
  T value{};
  std::optional<platform::ErrorMessage> error;
};

class ReferenceReader {
 public:
  explicit ReferenceReader(std::string_view file) {
    std::string_view content = file.substr(0, file.find('\x1A'));
    for (char c : content) {
      if (c != '\0') text_ += c;
    }
  }

  bool atEnd() const { return position_ == text_.size(); }

  ReferenceResult<std::string> readField() {
    skipBlanks();
    if (atEnd()) return {{}, platform::ErrorMessage::InputPastEndOfFile};
    std::string field;
    if (peek() == '"') {
      ++position_;
      while (!atEnd() && peek() != '"') field += text_[position_++];
      if (!atEnd()) ++position_;
      skipBlanks();
      if (peek() == ',') {
        ++position_;
      } else if (peek() == '\r') {
        consumeLineEnd();
      }
      return {field, std::nullopt};
    }
    bool afterDroppedLf = false;
    while (!atEnd()) {
      char c = text_[position_];
      if (c == ',') {
        ++position_;
        break;
      }
      if (c == '\r' && !afterDroppedLf) {
        consumeLineEnd();
        break;
      }
      ++position_;
      // An LF is dropped, and so is a CR directly after a dropped LF.
      afterDroppedLf = c == '\n';
      if (c != '\n' && c != '\r') field += c;
    }
    std::size_t first = field.find_first_not_of(" \t");
    if (first == std::string::npos) return {{}, std::nullopt};
    return {field.substr(first, field.find_last_not_of(' ') - first + 1), std::nullopt};
  }

  ReferenceResult<float> readNumber() {
    skipBlanks();
    if (atEnd()) return {0, platform::ErrorMessage::InputPastEndOfFile};
    std::string field;
    bool afterLf = false;
    while (!atEnd()) {
      char c = text_[position_];
      if (c == ' ') {
        skipBlanks();
        if (peek() == ',') {
          ++position_;
        } else if (peek() == '\r') {
          consumeLineEnd();
        }
        break;
      }
      if (c == ',') {
        ++position_;
        break;
      }
      if (c == '\r' && !afterLf) {
        consumeLineEnd();
        break;
      }
      ++position_;
      afterLf = c == '\n';
      field += c;
    }
    ReferenceNumber number = referenceNumberRule(field);
    if (number.error) return {0, number.error};
    float value = static_cast<float>(number.value);
    if (std::isinf(value)) return {0, platform::ErrorMessage::Overflow};
    return {value, std::nullopt};
  }

  ReferenceResult<std::string> readLine() {
    if (atEnd()) return {{}, platform::ErrorMessage::InputPastEndOfFile};
    std::string line;
    bool afterLf = false;
    while (!atEnd()) {
      char c = text_[position_];
      if (c == '\r' && !afterLf) {
        consumeLineEnd();
        break;
      }
      ++position_;
      // An LF inside a line stays in it, and so does a CR right after it.
      afterLf = c == '\n';
      line += c;
    }
    return {line, std::nullopt};
  }

 private:
  char peek() const { return atEnd() ? '\0' : text_[position_]; }
  void skipBlanks() {
    while (peek() == ' ') ++position_;
  }
  // The CR at the position, and an LF directly after it.
  void consumeLineEnd() {
    ++position_;
    if (peek() == '\n') ++position_;
  }

  std::string text_;
  std::size_t position_ = 0;
};

}  // namespace fuzzing
