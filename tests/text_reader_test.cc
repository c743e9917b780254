// The reader decides what the configuration, the statistics file and the log
// mean. Every table below runs over the whole file at once and over files
// that hand out one or three bytes per read, so that each rule is also met
// across a block boundary (an LF after the CR that ends a block, a CR after an
// in-line LF at the start of the next one).
#include "textio/text_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure.h"
#include "tests/support/failures.h"
#include "tests/support/text_files.h"
#include "textio/extended.h"
#include "textio/number_text.h"

namespace {

using namespace std::string_literals;
using platform::ErrorMessage;
using platform::Failure;
using testing_support::failureIn;
using textio::TextReader;

// The same bytes, delivered in different block sizes.
std::vector<TextReader> readersOf(const std::string& bytes) {
  std::vector<TextReader> readers;
  readers.push_back(textio::memoryReader(bytes));
  readers.emplace_back(platform::memoryInputFile(bytes, 1));
  readers.emplace_back(platform::memoryInputFile(bytes, 3));
  return readers;
}

// The reader's failures carry no label: the step that reads stamps its own.
Failure unlabelled(ErrorMessage message) { return Failure{message, 0}; }

TEST(ReadLine, LinesUntilTheEnd) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"ab\r\ncd\r\n", {"ab", "cd"}},
      {"ab\rcd", {"ab", "cd"}},  // a CR alone ends a line; the last needs no end
      {"  lead \r\n", {"  lead "}},
      {"\r\n\r\n", {"", ""}},
      {"a\r\r\n", {"a", ""}},
      {"a\nb\r\n", {"a\nb"}},          // a lone LF is text
      {"a\nb\nc\n", {"a\nb\nc\n"}},    // LF-only line ends: one line
      {"a\n\rb\r\n", {"a\n\rb"}},      // a CR after an in-line LF is text too
      {"a\n\r\nb\r", {"a\n\r\nb"}},    // ... and so is the LF after that CR
      {"a\r\n\nb\r\n", {"a", "\nb"}},  // only one LF goes with the line's CR
      {"a\n\r\rb\r", {"a\n\r", "b"}},  // a second CR ends the line again
      {"ab\r\n\032cd", {"ab"}},        // character 26 ends the content
      {"ab\032cd\r\n", {"ab"}},
      {"\032", {}},
      {"", {}},
      {"a\0b\r\0\nc"s, {"ab", "c"}},  // character 0 is dropped, also before the LF
      {"a\n\0\rb\r"s, {"a\n\rb"}},    // ... and between an in-line LF and its CR
      {"ab\r\n\0\0\0"s, {"ab"}},      // nothing but zeros left: at the end
      {"\0\0\r\n"s, {""}},
  };
  for (const Case& c : cases) {
    for (TextReader& reader : readersOf(c.bytes)) {
      std::vector<std::string> lines;
      while (!reader.atEnd()) lines.push_back(reader.readLine());
      EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.bytes);
      EXPECT_EQ(failureIn([&] { reader.readLine(); }),
                unlabelled(ErrorMessage::InputPastEndOfFile));
      EXPECT_TRUE(reader.atEnd());
    }
  }
}

TEST(ReadLine, FileLengthCountsEveryByte) {
  TextReader reader = textio::memoryReader("ab\r\n\032cd");
  EXPECT_EQ(reader.fileLength(), 7u);
  EXPECT_EQ(reader.readLine(), "ab");
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(reader.fileLength(), 7u);
}

// A line far longer than a block streams through in pieces no longer than
// the block; zeros inside it split pieces but leave nothing behind.
TEST(ReadLinePiece, StreamsALongLine) {
  std::string line;
  std::string bytes;
  for (int i = 0; i < 300000; ++i) {
    char c = static_cast<char>('a' + i % 26);
    line += c;
    bytes += c;
    if (i % 70001 == 0) bytes += '\0';
  }
  TextReader reader = textio::memoryReader(bytes + "\r\nnext");
  std::string joined;
  int pieces = 0;
  for (textio::LinePiece piece{{}, false}; !piece.endsLine;) {
    piece = reader.readLinePiece();
    EXPECT_LE(piece.text.size(), TextReader::kBlockSize);
    joined += piece.text;
    ++pieces;
  }
  EXPECT_EQ(joined, line);
  // The zeros are dropped as the blocks are read: no piece ends at one.
  EXPECT_EQ(pieces,
            static_cast<int>((line.size() + TextReader::kBlockSize - 1) / TextReader::kBlockSize));
  EXPECT_EQ(reader.readLine(), "next");
}

// Line ends placed on every side of the first block boundary.
TEST(ReadLine, LineEndsAtTheBlockBoundary) {
  for (std::size_t length = 65530; length < 65540; ++length) {
    std::string first(length, 'x');
    TextReader split = textio::memoryReader(first + "\r\ny\r\n");
    EXPECT_EQ(split.readLine(), first);
    EXPECT_EQ(split.readLine(), "y");
    EXPECT_TRUE(split.atEnd());
    TextReader joined = textio::memoryReader(first + "\n\ry\r\n");
    EXPECT_EQ(joined.readLine(), first + "\n\ry");
    EXPECT_TRUE(joined.atEnd());
  }
}

TEST(ReadField, FieldsInOrder) {
  struct Case {
    std::string bytes;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"abc,def\r\nghi\r\n", {"abc", "def", "ghi"}},
      {"\"abc,def\"\r\nghi\r\n", {"abc,def", "ghi"}},
      {"   C:\\STATS.DAT   \r\n", {"C:\\STATS.DAT"}},
      {"\t x y \t \r\n", {"x y \t"}},                 // tabs go only at the start
      {"ab\ncd\r\n", {"abcd"}},                       // a lone LF is dropped, the field goes on
      {"ab\n\rcd\r\n", {"abcd"}},                     // so is LF CR
      {"ab\n\r\rcd\r\n", {"ab", "cd"}},               // but a second CR ends the field
      {"\"a\r\nb\" , next\r\n", {"a\r\nb", "next"}},  // after the quote: blanks, then the comma
      {"\"abc\"xyz\r\n", {"abc", "xyz"}},             // the rest is the next field
      {"\"abc", {"abc"}},                             // the file ends the quote
      {"\"\"\r\n", {""}},
      {",x\r\n", {"", "x"}},
      {"\r\n\r\n", {"", ""}},
      {"a\0b\r\0\ncd"s, {"ab", "cd"}},
      {"a \"q\" b\r\n", {"a \"q\" b"}},  // a quote inside a field is text
      {"abc\r\n\032def\r\n", {"abc"}},
  };
  for (const Case& c : cases) {
    for (TextReader& reader : readersOf(c.bytes)) {
      std::vector<std::string> fields;
      while (!reader.atEnd()) fields.push_back(reader.readField());
      EXPECT_EQ(fields, c.fields) << testing::PrintToString(c.bytes);
    }
  }
}

TEST(ReadField, NothingButBlanksIsPastTheEnd) {
  TextReader reader = textio::memoryReader("   ");
  EXPECT_FALSE(reader.atEnd());
  EXPECT_EQ(failureIn([&] { reader.readField(); }), unlabelled(ErrorMessage::InputPastEndOfFile));
}

TEST(ReadNumber, NumbersInOrder) {
  struct Case {
    std::string bytes;
    std::vector<float> numbers;
  };
  const Case cases[] = {
      {" 0" + std::string(13, ' ') + "0 \r\n", {0, 0}},
      {"5,7", {5, 7}},
      {"3 x", {3, 0}},          // the letter is a field of its own
      {"  7  ,8\r\n", {7, 8}},  // blanks, then the comma that ends the field
      {"\r\n", {0}},
      {"12abc\r\n", {12}},
      {"1\n2\r\n", {12}},        // an LF does not end the field
      {"1\n\r2\r\n", {12}},      // nor a CR right after it
      {"1\n\r\r2\r\n", {1, 2}},  // but a second CR does
      {"\"5\"\r\n", {0}},        // a quote has no meaning here
      {"\t-2.5\r\n", {-2.5f}},
      {"4\0002\r\n"s, {42}},
      {"1e38\r\n", {1e38f}},
  };
  for (const Case& c : cases) {
    for (TextReader& reader : readersOf(c.bytes)) {
      std::vector<float> numbers;
      while (!reader.atEnd()) numbers.push_back(reader.readNumber());
      EXPECT_EQ(numbers, c.numbers) << testing::PrintToString(c.bytes);
    }
  }
}

TEST(ReadNumber, LeavesTheReaderAtTheNextLine) {
  TextReader reader = textio::memoryReader(" 0" + std::string(13, ' ') + "0 \r\nnext\r\n");
  EXPECT_EQ(reader.readNumber(), 0);
  EXPECT_EQ(reader.readNumber(), 0);
  EXPECT_EQ(reader.readLine(), "next");
}

TEST(ReadNumber, Failures) {
  struct Case {
    std::string bytes;
    ErrorMessage message;
  };
  const Case cases[] = {
      {"", ErrorMessage::InputPastEndOfFile},
      {"   ", ErrorMessage::InputPastEndOfFile},
      {"\0325", ErrorMessage::InputPastEndOfFile},
      {"40000%", ErrorMessage::TypeMismatch},
      {"2.5&", ErrorMessage::TypeMismatch},
      {"1e39", ErrorMessage::Overflow},   // beyond the 32-bit range only
      {"1e309", ErrorMessage::Overflow},  // beyond the 64-bit range
  };
  for (const Case& c : cases) {
    TextReader reader = textio::memoryReader(c.bytes);
    EXPECT_EQ(failureIn([&] { reader.readNumber(); }), unlabelled(c.message)) << c.bytes;
  }
}

// The 64-bit result is what gets rounded to 32 bits: this text lies just
// above halfway between 1 and the next float, but reads as exactly halfway
// in 64 bits, and the tie goes to the even 1.
TEST(ReadNumber, RoundsThroughTheSixtyFourBitValue) {
  TextReader reader = textio::memoryReader("1.0000000596046447753906250000001\r\n");
  EXPECT_EQ(reader.readNumber(), 1.0f);
}

// A field of any length goes through; here a million digits.
TEST(ReadNumber, VeryLongField) {
  TextReader reader = textio::memoryReader("0." + std::string(1'000'000, '0') + "5E1000001,9\r\n");
  EXPECT_EQ(reader.readNumber(), 5.0f);
  EXPECT_EQ(reader.readNumber(), 9.0f);
}

// Written and read back, a value keeps only the digits it was written with,
// then stays.
TEST(ReadNumber, RoundTripKeepsSevenDigits) {
  float sixtieth = static_cast<float>(textio::Extended(1) / textio::Extended(60));
  std::string text = textio::numberText(sixtieth);
  ASSERT_EQ(text, " 1.666667E-02 ");
  TextReader reader = textio::memoryReader(text + "\r\n");
  float back = reader.readNumber();
  EXPECT_EQ(back, static_cast<float>(0.01666667));
  EXPECT_NE(back, sixtieth);
  EXPECT_EQ(textio::numberText(back), text);
}

TEST(TextReader, OperationsMixAndContinueWhereTheLastStopped) {
  TextReader reader = textio::memoryReader("12,rest of line\r\n\"q\"\r\nlast");
  EXPECT_EQ(reader.readNumber(), 12);
  EXPECT_EQ(reader.readLine(), "rest of line");
  EXPECT_EQ(reader.readField(), "q");
  EXPECT_FALSE(reader.atEnd());
  EXPECT_EQ(reader.readLine(), "last");
  EXPECT_TRUE(reader.atEnd());
}

}  // namespace
