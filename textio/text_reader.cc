// Implementation details. The file is read in large blocks; where a character
// 0 is met, it and every other one after it in the block are dropped, so that
// it is absent wherever it stands, also where the rules look at "the next character" (the LF after
// a line's CR, atEnd), and a file padded with zeros reads as if they were not there. The first
// character 26 ends the readable content for good, whatever follows it. The LF after a line-ending
// CR is looked for lazily, at the start of the next operation: a line piece handed out as a view
// into the block must stay valid, so the reader cannot read a new block to find that LF before the
// piece is used.
#include "textio/text_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/failure.h"
#include "textio/float_store.h"
#include "textio/number_reading.h"

namespace textio {
namespace {

// Room around the block, never filled from the file, for bufferedText.
constexpr std::size_t kBufferFront = TextReader::kReadableBefore;
constexpr std::size_t kBufferSlack = TextReader::kReadableAfter;
constexpr int kEnd = -1;
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kEndOfFileMark = 26;

[[noreturn]] void raisePastEnd() { platform::raise(platform::ErrorMessage::InputPastEndOfFile); }

// A character that peek would return as it stands.
bool isVisible(char c) { return c != 0 && c != kEndOfFileMark; }

// The first CR, character 26 or character 0 in [from, end), or end: where a
// line may end, or where zeros are to be dropped. A log spends its reading
// time here, so 64 characters are looked at per step; an LF needs no stop,
// since only the character before a CR tells whether that CR ends the line.
std::size_t findLineEnd(const char* bytes, std::size_t from, std::size_t end) {
#ifdef __SSE2__
  const __m128i cr = _mm_set1_epi8(kCr);
  const __m128i mark = _mm_set1_epi8(kEndOfFileMark);
  const __m128i zero = _mm_setzero_si128();
  auto stopsIn16 = [&](const char* at) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i stops =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, mark)),
                     _mm_cmpeq_epi8(chunk, zero));
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(stops)));
  };
  for (; from + 64 <= end; from += 64) {
    const char* at = bytes + from;
    std::uint64_t stops = stopsIn16(at) | stopsIn16(at + 16) << 16 | stopsIn16(at + 32) << 32 |
                          stopsIn16(at + 48) << 48;
    if (stops != 0) return from + static_cast<std::size_t>(__builtin_ctzll(stops));
  }
#else
  // Eight characters a step: a byte of the word equal to one of the three
  // sets the high bit of its lane in the mask (and may set higher lanes'
  // too, which the search past the first one never reads).
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  auto zeroLanes = [](std::uint64_t word) { return (word - kOnes) & ~word & kHighs; };
  for (; from + 8 <= end; from += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + from, sizeof word);
    if ((zeroLanes(word ^ (kOnes * kCr)) | zeroLanes(word ^ (kOnes * kEndOfFileMark)) |
         zeroLanes(word)) != 0) {
      break;
    }
  }
#endif
  for (; from < end; ++from) {
    if (bytes[from] == kCr || bytes[from] == kEndOfFileMark || bytes[from] == 0) return from;
  }
  return end;
}

// Drops every character 0 from the count bytes, which keep their order;
// returns how many are left.
// REQUIRES: the first byte is 0.
std::size_t withoutZeros(char* bytes, std::size_t count) {
  char* out = bytes;
  const char* in = bytes + 1;
  const char* end = bytes + count;
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  while (in + 8 <= end) {
    std::uint64_t word;
    std::memcpy(&word, in, sizeof word);
    if (((word - kOnes) & ~word & kHighs) == 0) {
      std::memcpy(out, in, sizeof word);
      out += 8;
      in += 8;
      continue;
    }
    if (word == 0) {  // a file padded with zeros
      in += 8;
      continue;
    }
    // Stored either way, kept only when not 0: no branch to mispredict.
    for (int i = 0; i < 8; ++i) {
      *out = in[i];
      out += in[i] != 0;
    }
    in += 8;
  }
  for (; in < end; ++in) {
    *out = *in;
    out += *in != 0;
  }
  return static_cast<std::size_t>(out - bytes);
}

}  // namespace

TextReader::TextReader(std::unique_ptr<platform::InputFile> file)
    : file_(std::move(file)), fileLength_(file_ ? file_->size() : 0) {}

bool TextReader::refill() {
  if (!file_) return false;
  if (buffer_.empty()) buffer_.resize(kBufferFront + kBlockSize + kBufferSlack);
  position_ = 0;
  filled_ = file_->read(block(), kBlockSize);
  return filled_ > 0;
}

// A character 0 counts as absent wherever it stands, so the rest of the
// block reads the same without them: and neither the line search nor the
// matcher then stops at one again (a file of NULs between its lines, a
// binary file named as the log). Only the rest: the pieces handed out
// before the position stay as they are.
void TextReader::dropZeros() {
  filled_ = position_ + withoutZeros(block() + position_, filled_ - position_);
}

// The next visible character, not consumed: position_ then stands on it.
int TextReader::peek() {
  while (!ended_) {
    if (position_ == filled_) {
      if (!refill()) ended_ = true;
      continue;
    }
    char c = block()[position_];
    if (c == 0) {
      dropZeros();
      continue;
    }
    if (c == kEndOfFileMark) {
      ended_ = true;
      break;
    }
    return static_cast<unsigned char>(c);
  }
  return kEnd;
}

void TextReader::skipBlanks() {
  while (peek() == ' ') ++position_;
}

// After a field that ended at a blank or a closing quote: blanks, then a
// comma, or a CR with the LF after it; anything else is the next field's.
void TextReader::skipSeparatorAfterBlanks() {
  skipBlanks();
  int c = peek();
  if (c == ',') {
    ++position_;
  } else if (c == kCr) {
    ++position_;
    lfMayFollow_ = true;
  }
}

void TextReader::settleLineEnd() {
  if (!lfMayFollow_) return;
  lfMayFollow_ = false;
  if (peek() == kLf) ++position_;
}

std::string TextReader::readField() {
  settleLineEnd();
  lineOpen_ = false;
  skipBlanks();
  int c = peek();
  if (c == kEnd) raisePastEnd();
  std::string field;
  if (c == '"') {
    ++position_;
    while ((c = peek()) != kEnd && c != '"') {
      field += static_cast<char>(c);
      ++position_;
    }
    if (c == '"') ++position_;
    skipSeparatorAfterBlanks();
    return field;
  }
  // A lone LF, or LF CR, does not end the field: an editor's stray line
  // break joins the next line to it.
  bool afterDroppedLf = false;
  while ((c = peek()) != kEnd) {
    ++position_;
    if (c == ',') break;
    if (c == kCr) {
      if (afterDroppedLf) {
        afterDroppedLf = false;
        continue;
      }
      lfMayFollow_ = true;
      break;
    }
    afterDroppedLf = c == kLf;
    if (!afterDroppedLf) field += static_cast<char>(c);
  }
  std::size_t first = field.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  std::size_t last = field.find_last_not_of(' ');
  return field.substr(first, last - first + 1);
}

float TextReader::readNumber() {
  settleLineEnd();
  lineOpen_ = false;
  skipBlanks();
  int c = peek();
  if (c == kEnd) raisePastEnd();
  // The field goes straight into the rule, however long it is.
  NumberScan scan;
  bool afterLf = false;
  while ((c = peek()) != kEnd) {
    ++position_;
    if (c == ' ') {
      skipSeparatorAfterBlanks();
      break;
    }
    if (c == ',') break;
    if (c == kCr && !afterLf) {
      lfMayFollow_ = true;
      break;
    }
    afterLf = c == kLf;
    scanNumberChar(scan, static_cast<char>(c));
  }
  NumberReading reading = numberScanResult(scan);
  if (reading.error) platform::raise(*reading.error);
  // Rounded once more, from the 64-bit result, as the value is stored.
  return storeFloat(reading.value);
}

LinePiece TextReader::readLinePiece() {
  // The usual case, a line that starts with a visible character already in
  // the block, needs neither settleLineEnd nor peek.
  bool visibleNext =
      !lfMayFollow_ && position_ < filled_ && !ended_ && isVisible(block()[position_]);
  if (!lineOpen_) {
    if (!visibleNext) {
      settleLineEnd();
      if (peek() == kEnd) raisePastEnd();
    }
    lineOpen_ = true;
    afterInLineLf_ = false;
  }
  // Skip to the first visible character, reading a new block if needed.
  if (!visibleNext && peek() == kEnd) {
    lineOpen_ = false;
    return {{}, true};
  }
  std::size_t start = position_;
  while (position_ < filled_) {
    std::size_t next = findLineEnd(block(), position_, filled_);
    if (next != position_) {
      afterInLineLf_ = block()[next - 1] == kLf;
      position_ = next;
      if (next == filled_) break;
    }
    if (block()[position_] == 0) {
      dropZeros();
      continue;
    }
    if (block()[position_] == kEndOfFileMark) {
      ended_ = true;
      lineOpen_ = false;
      return {std::string_view(block() + start, position_ - start), true};
    }
    if (!afterInLineLf_) {
      std::string_view text = std::string_view(block() + start, position_ - start);
      ++position_;
      lineOpen_ = false;
      lfMayFollow_ = true;
      return {text, true};
    }
    afterInLineLf_ = false;
    ++position_;
  }
  return {std::string_view(block() + start, position_ - start), false};
}

std::string TextReader::readLine() {
  std::string line;
  LinePiece piece;
  do {
    piece = readLinePiece();
    line += piece.text;
  } while (!piece.endsLine);
  return line;
}

bool TextReader::atEnd() {
  // Between log lines: the LF of the line just read, then the next line's
  // first character, both in the block.
  if (lfMayFollow_ && position_ + 1 < filled_ && !ended_ && block()[position_] == kLf &&
      isVisible(block()[position_ + 1])) {
    lfMayFollow_ = false;
    ++position_;
    return false;
  }
  settleLineEnd();
  return peek() == kEnd;
}

std::string_view TextReader::bufferedText(std::size_t most) {
  if (lineOpen_) return {};
  settleLineEnd();
  if (peek() == kEnd) return {};
  return std::string_view(block() + position_, std::min(most, filled_ - position_));
}

void TextReader::skipLines(std::size_t count) {
  position_ += count;
  lfMayFollow_ = true;
}

std::uint64_t TextReader::fileLength() const { return fileLength_; }

std::optional<std::int64_t> TextReader::modificationTime() const {
  return file_ ? file_->modificationTime() : std::nullopt;
}

void TextReader::close() {
  file_.reset();
  ended_ = true;
  lineOpen_ = false;
  buffer_ = std::string();
  position_ = filled_ = 0;
}

TextReader openForReading(platform::SystemCalls& calls, std::string_view dosPath,
                          platform::ReadCheck check) {
  return TextReader(platform::openInputFile(calls, dosPath, check));
}

TextReader memoryReader(std::string bytes) {
  return TextReader(platform::memoryInputFile(std::move(bytes)));
}

}  // namespace textio
