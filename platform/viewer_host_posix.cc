#include "platform/viewer_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include "platform/interruption.h"

namespace platform {
namespace {

// False, with errno, when the bytes cannot all be written.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write that takes nothing of a non-empty buffer is a full device.
      if (written == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::vector<std::string> viewerArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

ReadResult readWholeFile(SystemCalls& calls, const std::string& path, std::size_t largest,
                         std::string& bytes, std::string& reason) {
  auto refuse = [&](mode_t mode) {
    if (S_ISDIR(mode)) {
      reason = std::strerror(EISDIR);
    } else if (!S_ISREG(mode) && !S_ISFIFO(mode)) {
      reason = "a device or socket, not a file";
    } else {
      return false;
    }
    return true;
  };
  // Checked before opening, since opening some devices does something.
  struct stat info {};
  if (calls.stat(path.c_str(), &info) != 0) {
    reason = std::strerror(errno);
    return ReadResult::Failed;
  }
  if (refuse(info.st_mode)) return ReadResult::Failed;
  // A FIFO without a writer opens at once this way, and then reads as empty.
  int fd = calls.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) {
    reason = std::strerror(errno);
    return ReadResult::Failed;
  }
  auto fail = [&](int error) {
    if (error != 0) reason = std::strerror(error);
    calls.close(fd);
    return ReadResult::Failed;
  };
  // The name may have been replaced between the check and the open.
  if (calls.fstat(fd, &info) != 0) return fail(errno);
  if (refuse(info.st_mode)) return fail(0);
  if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > largest) {
    calls.close(fd);
    return ReadResult::TooLarge;
  }
  // The reads wait for a pipe's writer as usual.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(errno);
  // Pipes tell no size: the reading itself stops past the limit.
  bytes.clear();
  char buffer[65536];
  for (;;) {
    ssize_t got = calls.read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(errno);
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    if (bytes.size() > largest) {
      calls.close(fd);
      return ReadResult::TooLarge;
    }
  }
  calls.close(fd);
  return ReadResult::Read;
}

WriteResult writeStandardOutput(std::string_view bytes, std::string& reason) {
  if (writeAll(STDOUT_FILENO, bytes)) return WriteResult::Written;
  if (errno == EPIPE) return WriteResult::NobodyReading;
  reason = std::strerror(errno);
  return WriteResult::Failed;
}

void writeStandardError(std::string_view bytes) { writeAll(STDERR_FILENO, bytes); }

bool standardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }
bool standardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

// A terminal takes ANSI sequences and UTF-8 as it is.
int runWithViewerHost(int (*body)(const std::vector<std::string>& args),
                      const std::vector<std::string>& args) {
  // A stopped run removes the temporary of its --output file.
  installInterruptionHandlers();
  // A closed pipe is then a write error like any other, not the end of the
  // process, and the writer can tell it apart.
  ::signal(SIGPIPE, SIG_IGN);
  return body(args);
}

}  // namespace platform
