#include "textio/number_reading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace textio {
namespace {

using Stage = NumberScan::Stage;

// Far beyond any exponent a 64-bit float can reach, yet safe to add.
constexpr std::int64_t kExponentLimit = 1'000'000'000'000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

void keepDigit(NumberScan& scan, char c) {
  if (scan.digitCount < NumberScan::kKeptDigits) {
    scan.digits[scan.digitCount++] = c;
  } else if (c != '0') {
    scan.droppedNonzero = true;
  }
}

void addWholeDigit(NumberScan& scan, char c) {
  if (scan.digitCount == 0 && c == '0') return;
  keepDigit(scan, c);
  scan.pointExponent = std::min(scan.pointExponent + 1, kExponentLimit);
}

void addFractionDigit(NumberScan& scan, char c) {
  if (scan.digitCount == 0 && c == '0') {
    scan.pointExponent = std::max(scan.pointExponent - 1, -kExponentLimit);
    return;
  }
  keepDigit(scan, c);
}

// Bit by bit, so that once 64 bits are held the rest only scale the value and
// leave a sticky mark for rounding.
void addBits(NumberScan& scan, unsigned value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    unsigned bit = (value >> i) & 1u;
    if ((scan.bits >> 63) == 0) {
      scan.bits = scan.bits << 1 | bit;
    } else {
      scan.droppedBits |= bit != 0;
      scan.bitShift = std::min<std::int64_t>(scan.bitShift + 1, 4096);
    }
  }
}

int hexDigitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

double decimalMagnitude(const NumberScan& scan) {
  if (scan.digitCount == 0) return 0;
  std::int64_t power =
      scan.pointExponent + (scan.exponentNegative ? -scan.exponent : scan.exponent);
  // 0.1 x 10^310 is past the largest double, 0.9 x 10^-330 below the least.
  if (power > 400) return HUGE_VAL;
  if (power < -400) return 0;
  // "0.<digits>[1]e<power>": a dropped nonzero tail stands in as one more
  // digit beyond every digit that can influence the rounding.
  std::array<char, NumberScan::kKeptDigits + 16> text;
  std::size_t n = 0;
  text[n++] = '0';
  text[n++] = '.';
  std::copy_n(scan.digits.begin(), scan.digitCount, text.begin() + n);
  n += scan.digitCount;
  if (scan.droppedNonzero) text[n++] = '1';
  std::snprintf(text.data() + n, text.size() - n, "e%d", static_cast<int>(power));
  return std::strtod(text.data(), nullptr);
}

double bitsMagnitude(const NumberScan& scan) {
  if (scan.bits == 0) return 0;
  // The top bit is set whenever bits were dropped, so bit 0 lies far below the
  // rounding position and can carry the sticky remainder.
  std::uint64_t bits = scan.bits | (scan.droppedBits ? 1u : 0u);
  return std::ldexp(static_cast<double>(bits), static_cast<int>(scan.bitShift));
}

}  // namespace

bool scanNumberChar(NumberScan& scan, char c) {
  if (scan.stage == Stage::done) return false;
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return true;
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  switch (scan.stage) {
    case Stage::start:
      if (c == '+' || c == '-') {
        scan.negative = c == '-';
        scan.stage = Stage::afterSign;
        return true;
      }
      if (c == '&') {
        scan.radixForm = true;
        scan.stage = Stage::ampersand;
        return true;
      }
      [[fallthrough]];
    case Stage::afterSign:
    case Stage::wholeDigits:
      if (isDigit(c)) {
        addWholeDigit(scan, c);
        scan.stage = Stage::wholeDigits;
        return true;
      }
      if (c == '.') {
        scan.stage = Stage::fraction;
        return true;
      }
      if (c == 'E' || c == 'D') {
        scan.stage = Stage::exponentStart;
        return true;
      }
      break;
    case Stage::fraction:
      if (isDigit(c)) {
        addFractionDigit(scan, c);
        return true;
      }
      if (c == 'E' || c == 'D') {
        scan.stage = Stage::exponentStart;
        return true;
      }
      break;
    case Stage::exponentStart:
      if (c == '+' || c == '-') {
        scan.exponentNegative = c == '-';
        scan.stage = Stage::exponentSign;
        return true;
      }
      [[fallthrough]];
    case Stage::exponentSign:
    case Stage::exponentDigits:
      if (isDigit(c)) {
        scan.exponent = std::min(scan.exponent * 10 + (c - '0'), kExponentLimit);
        scan.stage = Stage::exponentDigits;
        return true;
      }
      break;
    case Stage::ampersand:
      if (c == 'H') {
        scan.stage = Stage::hexDigits;
        return true;
      }
      if (c == 'O') {
        scan.stage = Stage::octalDigits;
        return true;
      }
      [[fallthrough]];
    case Stage::octalDigits:
      if (c >= '0' && c <= '7') {
        addBits(scan, static_cast<unsigned>(c - '0'), 3);
        scan.stage = Stage::octalDigits;
        return true;
      }
      break;
    case Stage::hexDigits:
      if (int digit = hexDigitValue(c); digit >= 0) {
        addBits(scan, static_cast<unsigned>(digit), 4);
        return true;
      }
      break;
    case Stage::done:
      return false;
  }
  if (c == '%' || c == '&' || c == '!' || c == '#') scan.suffix = c;
  scan.stage = Stage::done;
  return false;
}

NumberReading numberScanResult(const NumberScan& scan) {
  double magnitude = scan.radixForm ? bitsMagnitude(scan) : decimalMagnitude(scan);
  if (std::isinf(magnitude)) return {0, platform::ErrorMessage::Overflow};
  // No "-0": a minus sign before nothing but zeros reads as plain 0.
  double value = magnitude == 0 ? 0.0 : scan.negative ? -magnitude : magnitude;
  bool whole = std::floor(value) == value;
  if (scan.suffix == '%' && !(whole && value >= -32768 && value <= 32767))
    return {value, platform::ErrorMessage::TypeMismatch};
  if (scan.suffix == '&' && !whole) return {value, platform::ErrorMessage::TypeMismatch};
  return {value, std::nullopt};
}

NumberReading readNumberRule(std::string_view text) {
  NumberScan scan;
  for (char c : text) {
    if (!scanNumberChar(scan, c)) break;
  }
  return numberScanResult(scan);
}

double readNumberText(std::string_view text) {
  NumberReading reading = readNumberRule(text);
  if (reading.error) platform::raise(*reading.error);
  return reading.value;
}

}  // namespace textio
