// How the programs report an error, in two forms (docs/maintainers.md,
// "Reporting an error").
//
// Failure: every failure of logtally and tallyclear is fatal and carries one
// of the fixed DOS messages below and the label of the program step that
// failed. A failing operation throws Failure; the step that called it stamps
// its label on the way out (atStep), and the program's entry turns it into
// the fatal error report. Inner routines that have labels of their own stamp
// first, so a failure carries the label of the innermost labelled routine.
//
// Refusal: the plain message of the other programs, thrown where a routine
// cannot go on and written once by the program's entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

enum class ErrorMessage : std::uint8_t {
  FileNotFound,
  PathNotFound,
  BadFileName,
  BadFileNameOrNumber,
  DeviceUnavailable,
  PermissionDenied,
  PathFileAccessError,
  TooManyFiles,
  DiskFull,
  InputPastEndOfFile,
  IllegalFunctionCall,
  TypeMismatch,
  Overflow,
};

// The message exactly as the report shows it, for example "Path/File access error".
std::string_view messageText(ErrorMessage message);

struct Failure {
  ErrorMessage message;
  int label = 0;  // 0 until a labelled step stamps it
  bool operator==(const Failure&) const = default;
};

[[noreturn]] void raise(ErrorMessage message);

// Runs body; a Failure that leaves it without a label gets this one.
template <class Body>
decltype(auto) atStep(int label, Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (Failure& failure) {
    if (failure.label == 0) failure.label = label;
    throw;
  }
}

// An error of the plain-message form, as "WHAT: WHY" without the program.
struct Refusal {
  std::string message;
};

// Runs body; a Failure that leaves it is refused as "where(): its message".
template <class Where, class Body>
decltype(auto) refuseFailure(Where&& where, Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (const Failure& failure) {
    throw Refusal{std::forward<Where>(where)() + ": " + std::string(messageText(failure.message))};
  }
}

}  // namespace platform
