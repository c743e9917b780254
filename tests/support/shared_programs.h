// The programs copied where any user may run them, for tests that run them as
// another user: the build directory may lie under a home that only its owner
// can enter (root's is 0700), where another user cannot reach the programs
// built there. The copies are in a directory of their own under /tmp, open
// to all and writable by its owner only, for the life of the object; an
// emulator that the commands put before a cross-built program stays in front.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {

class SharedPrograms {
 public:
  SharedPrograms() {
    char pattern[] = "/tmp/logtally-programs-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    path_ = pattern;
    ::chmod(path_.c_str(), 0755);
    std::error_code failed;
    for (const char* built : {LOGTALLY_FILE, TALLYCLEAR_FILE}) {
      std::filesystem::path from(built);
      std::filesystem::copy_file(from, path_ / from.filename(), failed);
      if (failed) return;
      ::chmod((path_ / from.filename()).c_str(), 0755);
    }
    ready_ = true;
  }
  ~SharedPrograms() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  SharedPrograms(const SharedPrograms&) = delete;
  SharedPrograms& operator=(const SharedPrograms&) = delete;

  // False where the copies could not be made.
  bool ready() const { return ready_; }
  std::string logtallyFile() const { return fileOf(LOGTALLY_FILE); }
  // The commands that start the copies, as LOGTALLY_BINARY and
  // TALLYCLEAR_BINARY start the built programs.
  std::string logtally() const { return prefix() + logtallyFile(); }
  std::string tallyclear() const { return prefix() + fileOf(TALLYCLEAR_FILE); }

 private:
  std::string fileOf(const char* built) const {
    return (path_ / std::filesystem::path(built).filename()).string();
  }
  // What LOGTALLY_BINARY puts before the built program: the emulator, if any.
  static std::string prefix() {
    std::string_view command = LOGTALLY_BINARY;
    return std::string(command.substr(0, command.size() - std::string_view(LOGTALLY_FILE).size()));
  }

  std::filesystem::path path_;
  bool ready_ = false;
};

}  // namespace testing_support
