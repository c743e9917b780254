#include "platform/failure.h"

namespace platform {

std::string_view messageText(ErrorMessage message) {
  switch (message) {
    case ErrorMessage::FileNotFound:
      return "File not found";
    case ErrorMessage::PathNotFound:
      return "Path not found";
    case ErrorMessage::BadFileName:
      return "Bad file name";
    case ErrorMessage::BadFileNameOrNumber:
      return "Bad file name or number";
    case ErrorMessage::DeviceUnavailable:
      return "Device unavailable";
    case ErrorMessage::PermissionDenied:
      return "Permission denied";
    case ErrorMessage::PathFileAccessError:
      return "Path/File access error";
    case ErrorMessage::TooManyFiles:
      return "Too many files";
    case ErrorMessage::DiskFull:
      return "Disk full";
    case ErrorMessage::InputPastEndOfFile:
      return "Input past end of file";
    case ErrorMessage::IllegalFunctionCall:
      return "Illegal function call";
    case ErrorMessage::TypeMismatch:
      return "Type mismatch";
    case ErrorMessage::Overflow:
      return "Overflow";
  }
  return "Unknown error";
}

void raise(ErrorMessage message) { throw Failure{message, 0}; }

}  // namespace platform
