// TextReader on arbitrary bytes, held against the reference reader. Input:
// one byte for the read size of the file (1 to 256 bytes a read, so the
// reader meets a block boundary anywhere), one byte for the number of
// operations, that many operation bytes, and the file's bytes. Every
// operation must give what the reference gives, value and failure alike; a
// line read piece by piece must equal the line read whole.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/reference_text_reader.h"
#include "textio/text_reader.h"

namespace {

using fuzzing::mismatch;
using fuzzing::visible;

enum Operation : std::uint8_t {
  kField,
  kNumber,
  kLine,
  kLineByPieces,
  kAtEnd,
  kLength,
  kOperationCount
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::ByteCursor input(data, size);
  std::size_t chunk = std::size_t{input.byte()} + 1;
  std::string operations = input.bytes(input.byte());
  std::string file = input.rest();

  textio::TextReader reader(platform::memoryInputFile(file, chunk));
  fuzzing::ReferenceReader reference(file);
  for (unsigned char code : operations) {
    switch (code % kOperationCount) {
      case kField:
      case kLine:
      case kLineByPieces: {
        fuzzing::ReferenceResult<std::string> expected =
            code % kOperationCount == kField ? reference.readField() : reference.readLine();
        std::string got;
        std::optional<platform::ErrorMessage> error = fuzzing::failureOf([&] {
          if (code % kOperationCount == kField) {
            got = reader.readField();
          } else if (code % kOperationCount == kLine) {
            got = reader.readLine();
          } else {
            textio::LinePiece piece;
            do {
              piece = reader.readLinePiece();
              got += piece.text;
            } while (!piece.endsLine);
          }
        });
        if (expected.error != error || (!error && expected.value != got)) {
          mismatch(std::string(code % kOperationCount == kField ? "readField" : "readLine") +
                   ": reference " + fuzzing::messageName(expected.error) + " \"" +
                   visible(expected.value) + "\", reader " + fuzzing::messageName(error) + " \"" +
                   visible(got) + "\" in file \"" + visible(file) + "\"");
        }
        if (error) return 0;  // a failure ends the program
        break;
      }
      case kNumber: {
        fuzzing::ReferenceResult<float> expected = reference.readNumber();
        float got = 0;
        std::optional<platform::ErrorMessage> error =
            fuzzing::failureOf([&] { got = reader.readNumber(); });
        if (expected.error != error ||
            (!error && std::memcmp(&expected.value, &got, sizeof got) != 0)) {
          mismatch("readNumber: reference " + fuzzing::messageName(expected.error) + " " +
                   std::to_string(expected.value) + ", reader " + fuzzing::messageName(error) +
                   " " + std::to_string(got) + " in file \"" + visible(file) + "\"");
        }
        if (error) return 0;
        break;
      }
      case kAtEnd:
        if (reader.atEnd() != reference.atEnd()) {
          mismatch(std::string("atEnd: reference ") + (reference.atEnd() ? "true" : "false") +
                   " in file \"" + visible(file) + "\"");
        }
        break;
      case kLength:
        if (reader.fileLength() != file.size())
          mismatch("fileLength " + std::to_string(reader.fileLength()));
        break;
    }
  }
  reader.close();
  return 0;
}
