// Sequential text files read by fields, numbers and lines, by the DOS rules
// that decide what the configuration, the statistics file and the activity log
// mean: a CR ends a line (an LF directly after it is consumed with it), an LF
// elsewhere belongs to the text, a character 0 is dropped wherever it stands
// and a character 26 ends the readable content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/system_calls.h"

namespace textio {

// One contiguous run of a line's characters, straight from the read buffer.
// A line arrives as one or more pieces; the last one has endsLine set.
struct LinePiece {
  std::string_view text;  // valid until the next read from the reader
  bool endsLine;
};

class TextReader {
 public:
  explicit TextReader(std::unique_ptr<platform::InputFile> file);

  // The next text field; "Input past end of file" when nothing is left.
  std::string readField();
  // The next numeric field through the number-reading rule, as a 32-bit float.
  float readNumber();
  // The next line without its line end; "Input past end of file" when nothing is left.
  std::string readLine();
  // The next piece of the current line (see LinePiece). Call only when
  // !atEnd() or while a line is unfinished; the concatenated pieces of a line
  // are what readLine would return.
  LinePiece readLinePiece();
  // For a scan that finds line ends itself, between lines: the characters
  // already read into the buffer from the read position on, at most `most`;
  // the caller must stop at a character 0 or 26 and leave it to the reader.
  // Empty at the end or inside a line.
  // kReadableBefore bytes before the view and kReadableAfter after it may be
  // read, whatever they hold. Valid until the next read from the reader.
  std::string_view bufferedText(std::size_t most);
  // Consumes the first count characters of the last bufferedText, which end
  // with a line-ending CR (an LF after it is consumed with the next read).
  void skipLines(std::size_t count);
  // How much one read from the file takes in.
  static constexpr std::size_t kBlockSize = 128 * 1024;
  static constexpr std::size_t kReadableBefore = 32;
  static constexpr std::size_t kReadableAfter = 96;
  // True at the end of the file or at a character 26. Consumes nothing.
  bool atEnd();
  // Every byte of the file, character 26 and what follows included.
  std::uint64_t fileLength() const;
  // When the file was last written (platform::InputFile::modificationTime).
  std::optional<std::int64_t> modificationTime() const;
  void close();

 private:
  int peek();
  bool refill();
  void skipBlanks();
  void skipSeparatorAfterBlanks();
  void settleLineEnd();
  void dropZeros();
  char* block() { return buffer_.data() + kReadableBefore; }

  std::unique_ptr<platform::InputFile> file_;
  std::uint64_t fileLength_ = 0;
  std::string buffer_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;          // at the end of the file or at a character 26, for good
  bool lfMayFollow_ = false;    // a line-ending CR was consumed, its LF not yet looked for
  bool lineOpen_ = false;       // readLinePiece is inside a line
  bool afterInLineLf_ = false;  // the last character of the open line was an LF
};

// check: what a run by root checks first (platform/files.h).
TextReader openForReading(platform::SystemCalls& calls, std::string_view dosPath,
                          platform::ReadCheck check = platform::ReadCheck::None);

// A reader of the given bytes, as if they were a file's.
TextReader memoryReader(std::string bytes);

}  // namespace textio
