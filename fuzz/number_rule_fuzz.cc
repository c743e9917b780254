// The number-reading rule on arbitrary text, held against the reference
// reading: the same failure, and without one the same 64-bit value to the
// bit. The raising form must agree with the rule's result.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/reference_number_rule.h"
#include "textio/number_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  textio::NumberReading got = textio::readNumberRule(text);
  fuzzing::ReferenceNumber expected = fuzzing::referenceNumberRule(text);
  if (!got.error && !std::isfinite(got.value))
    fuzzing::mismatch("value not finite without an error");
  if (got.error != expected.error ||
      (!got.error && std::memcmp(&got.value, &expected.value, sizeof got.value) != 0)) {
    char values[96];
    std::snprintf(values, sizeof values, "reference %.17g, rule %.17g", expected.value, got.value);
    fuzzing::mismatch("\"" + fuzzing::visible(text) + "\": reference " +
                      fuzzing::messageName(expected.error) + ", rule " +
                      fuzzing::messageName(got.error) + "; " + values);
  }
  double raised = 0;
  std::optional<platform::ErrorMessage> error =
      fuzzing::failureOf([&] { raised = textio::readNumberText(text); });
  if (error != got.error || (!error && std::memcmp(&raised, &got.value, sizeof raised) != 0)) {
    fuzzing::mismatch("readNumberText disagrees with readNumberRule on \"" +
                      fuzzing::visible(text) + "\"");
  }
  return 0;
}
