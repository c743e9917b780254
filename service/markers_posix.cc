#include "service/markers.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "service/board_names.h"
#include "service/random_name.h"

namespace service {
namespace {

constexpr mode_t kMarkerMode = 0644;

// Why name cannot be a marker, or empty where a rename may replace it.
std::string standsInTheWay(int board, const std::string& name) {
  struct stat present;
  if (::fstatat(board, name.c_str(), &present, AT_SYMLINK_NOFOLLOW) != 0) return "";
  if (S_ISDIR(present.st_mode)) return name + " is a directory; left alone";
  if (S_ISFIFO(present.st_mode)) return name + " is a FIFO; left alone";
  return "";
}

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Removes the temporary's name where it still holds the file written.
void removeTemporary(int board, const std::string& temporary, const struct stat& written) {
  struct stat present;
  if (::fstatat(board, temporary.c_str(), &present, AT_SYMLINK_NOFOLLOW) == 0 &&
      present.st_dev == written.st_dev && present.st_ino == written.st_ino) {
    ::unlinkat(board, temporary.c_str(), 0);
  }
}

}  // namespace

bool writeMarker(int board, std::string_view markerName, std::string_view text, std::string& reason,
                 const MarkerWatch& watch) {
  std::string name(markerName);
  reason = standsInTheWay(board, name);
  if (!reason.empty()) return false;
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
    temporary = markerTemporaryStem(name) + randomCharacters(kTemporaryRandom);
    fd = ::openat(board, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    reason = name + ": cannot create a temporary beside it: " + std::strerror(errno);
    return false;
  }
  auto fail = [&](const char* what) {
    int error = errno;
    reason = name + ": " + what + ": " + std::strerror(error);
    struct stat written;
    if (::fstat(fd, &written) == 0) removeTemporary(board, temporary, written);
    ::close(fd);
    return false;
  };
  if (watch) watch(MarkerStep::Created);
  if (!writeAll(fd, text)) return fail("cannot write");
  if (::fsync(fd) != 0) return fail("cannot sync");
  if (watch) watch(MarkerStep::Written);
  if (::fchmod(fd, kMarkerMode) != 0) return fail("cannot set its mode");
  if (watch) watch(MarkerStep::ModeSet);
  struct stat written;
  if (::fstat(fd, &written) != 0) return fail("cannot read back");
  // Checked again: one may have come meanwhile. A rename never replaces a
  // directory with a file; a FIFO it would.
  reason = standsInTheWay(board, name);
  if (!reason.empty()) {
    removeTemporary(board, temporary, written);
    ::close(fd);
    return false;
  }
  if (::renameat(board, temporary.c_str(), board, name.c_str()) != 0) return fail("cannot rename");
  ::close(fd);
  // The rename took a name: whoever swapped something else in under the
  // temporary's name had that moved into place instead of the marker.
  struct stat placed;
  if (::fstatat(board, name.c_str(), &placed, AT_SYMLINK_NOFOLLOW) != 0 ||
      placed.st_dev != written.st_dev || placed.st_ino != written.st_ino) {
    reason = name + ": another account replaced the marker while it was written";
    return false;
  }
  return true;
}

bool removeMarker(int board, std::string_view markerName, std::string& reason) {
  std::string name(markerName);
  if (::unlinkat(board, name.c_str(), 0) == 0 || errno == ENOENT) return true;
  if (errno == EISDIR) {
    reason = name + " is a directory; left alone";
  } else {
    reason = name + ": cannot remove it: " + std::strerror(errno);
  }
  return false;
}

}  // namespace service
