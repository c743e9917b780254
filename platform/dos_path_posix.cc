#include "platform/dos_path.h"

#include <cerrno>
#include <vector>

namespace platform {
namespace {

std::string joinHostPath(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  if (directory.back() == '/') return directory + std::string(name);
  return directory + "/" + std::string(name);
}

// The entry of directory that DOS would open for name: name itself when it
// exists, else the first case-insensitive match in byte order, else name.
std::string matchEntry(SystemCalls& calls, const std::string& directory, std::string_view name) {
  if (name == "." || name == "..") return std::string(name);
  struct stat info;
  if (calls.lstat(joinHostPath(directory, name).c_str(), &info) == 0) return std::string(name);
  if (errno == ENOTDIR) raise(ErrorMessage::PathNotFound);
  if (errno != ENOENT) raise(ErrorMessage::PathFileAccessError);
  std::vector<std::string> entries;
  // Taking the name as written here could make a second file beside the one meant.
  if (!calls.listDirectory(directory.empty() ? "." : directory.c_str(), entries)) {
    // Listing needs a handle, as opening the file would.
    raise(errno == EMFILE || errno == ENFILE ? ErrorMessage::TooManyFiles
                                             : ErrorMessage::PathFileAccessError);
  }
  const std::string* best = nullptr;
  for (const std::string& entry : entries) {
    if (equalIgnoringAsciiCase(entry, name) && (best == nullptr || entry < *best)) best = &entry;
  }
  return best != nullptr ? *best : std::string(name);
}

}  // namespace

std::string resolveDosPath(SystemCalls& calls, std::string_view dosPath) {
  if (std::optional<ErrorMessage> message = checkDosPath(dosPath)) raise(*message);
  if (hasDosDrive(dosPath)) dosPath.remove_prefix(2);

  std::vector<std::string_view> components;
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= dosPath.size(); ++i) {
    if (i == dosPath.size() || isDosSeparator(dosPath[i])) {
      if (i > begin) components.push_back(dosPath.substr(begin, i - begin));
      begin = i + 1;
    }
  }

  // An empty host path stands for the current directory.
  std::string hostPath = (!dosPath.empty() && isDosSeparator(dosPath[0])) ? "/" : "";
  for (std::size_t i = 0; i < components.size(); ++i) {
    hostPath = joinHostPath(hostPath, matchEntry(calls, hostPath, components[i]));
    if (i + 1 == components.size()) break;
    struct stat info;
    if (calls.stat(hostPath.c_str(), &info) != 0) {
      raise(errno == ENOENT || errno == ENOTDIR ? ErrorMessage::PathNotFound
                                                : ErrorMessage::PathFileAccessError);
    }
    if (!S_ISDIR(info.st_mode)) raise(ErrorMessage::PathNotFound);
  }
  return hostPath.empty() ? "." : hostPath;
}

}  // namespace platform
