// Test support lives in tests/support/, one header per concern, all in the
// namespace testing_support and included as "tests/support/...": this one
// (a scratch directory that is also the current directory, since both
// programs read "STATCFG.ZOV" from there; a host with an in-memory screen and
// a date the test sets; programs run as processes; boards on disk),
// failures.h (the failure a piece of code raises), stat_tables.h (tables
// compared slot by slot), bulletins.h (bulletin pages in memory),
// text_files.h and fault_injection.h (file layers that record or fail, the
// failing kept by fault_schedule.h), programs.h (the two programs run at
// library level), fault_table.h and board_lock_runs.h (the whole-run fault
// table and the board lock's runs, shared by both hosts' tests),
// redirected_run.h (the standard host on a redirected output),
// pseudo_terminal.h and tmux_session.h (programs on a terminal),
// shared_programs.h (the programs where another user can run them).
#pragma once

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/host.h"
#include "platform/screen.h"
#include "platform/system_calls.h"
#include "platform/temporary_names.h"

namespace testing_support {

// Why a test that starts programs through sh, as the BBS host starts them,
// does not run here; null where it runs. The Windows programs are run under
// Wine from the Linux side instead (scripts/test-windows).
#ifdef _WIN32
inline constexpr const char* kNoShell =
    "starts programs through sh; the Windows programs are run from Linux under Wine";
#else
inline constexpr const char* kNoShell = nullptr;
#endif

// Names in the directory at path, sorted, one a line.
inline std::string listingOf(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& name : names) text += name + "\n";
  return text;
}

class ScratchDirectory {
 public:
  ScratchDirectory() {
#ifdef _WIN32
    std::random_device random;
    std::filesystem::path made;
    do {
      made = std::filesystem::temp_directory_path() /
             ("logtally-test-" + std::to_string(random() % 1000000000u));
    } while (!std::filesystem::create_directory(made));
    path_ = made.string();
#else
    char pattern[] = "/tmp/logtally-test-XXXXXX";
    path_ = ::mkdtemp(pattern);
#endif
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string pathOf(const std::string& name) const { return path_ + "/" + name; }

  void write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path file = pathOf(name);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(pathOf(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(pathOf(name)); }
  // Names in the directory, for checking that no temporary was left behind.
  // Sorted, one name a line.
  std::string listing() const { return listingOf(path_); }

 private:
  std::string path_;
  std::filesystem::path previous_;
};

// A screen that also keeps every message line (banner, status texts) in order.
class RecordingScreen : public platform::ScreenModel {
 public:
  void writeLine(std::string_view text, platform::LineKind kind) override {
    if (kind == platform::LineKind::Message) messages.emplace_back(text);
    ScreenModel::writeLine(text, kind);
  }
  std::vector<std::string> messages;
};

struct TestHost {
  explicit TestHost(platform::CalendarDate date = {2026, 3, 5},
                    platform::SystemCalls& calls = platform::hostSystemCalls())
      : date(date),
        host{calls, screen, [this] { return this->date; }, [] { return false; }, [] {}} {
    // Noon of the test's date in UTC, so that a history's time goes with its date.
    host.now = [this] { return platform::LocalTime{this->date, 12, 0, 0, 0}; };
    host.warn = [this](std::string_view text) { warnings.emplace_back(text); };
  }
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  RecordingScreen screen;
  platform::CalendarDate date;
  platform::Host host;
  std::vector<std::string> warnings;  // what the run said on standard error
};

// Everything a shell command writes to its standard output.
inline std::string captureOutput(const std::string& command) {
#ifdef _WIN32
  FILE* (*openPipe)(const char*, const char*) = ::_popen;
  int (*closePipe)(FILE*) = ::_pclose;
#else
  FILE* (*openPipe)(const char*, const char*) = ::popen;
  int (*closePipe)(FILE*) = ::pclose;
#endif
  std::string out;
  if (FILE* pipe = openPipe(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    closePipe(pipe);
  }
  return out;
}

// The bytes of a file, which is removed afterwards.
inline std::string takeFile(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
  }
  std::remove(path.c_str());
  return bytes;
}

// The exit status in what std::system returned; -1 when the program did not
// exit normally.
inline int exitStatusOf(int systemResult) {
#ifdef _WIN32
  return systemResult;
#else
  return WIFEXITED(systemResult) ? WEXITSTATUS(systemResult) : -1;
#endif
}

// Root may write anything, so a test of refused access needs someone else.
inline bool runningAsRoot() {
#ifdef _WIN32
  return false;
#else
  return ::geteuid() == 0;
#endif
}

struct ProgramRun {
  int status;  // -1 when the program did not exit normally
  std::string output;
};

// Runs a shell command in dir as the BBS host runs the programs: standard
// input from /dev/null, standard output (and errors) into a file outside dir.
inline ProgramRun runIn(const ScratchDirectory& dir, const std::string& command) {
  std::string out = dir.path() + ".out";
  std::string line = "cd '" + dir.path() + "' && " + command + " </dev/null >'" + out + "' 2>&1";
  return {exitStatusOf(std::system(line.c_str())), takeFile(out)};
}

struct ProcessOutcome {
  int status;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// The same in the directory at path, with the standard output and the
// standard error kept apart.
inline ProcessOutcome runApart(const std::string& path, const std::string& command) {
  std::string out = path + ".out", err = path + ".err";
  std::string line =
      "cd '" + path + "' && " + command + " </dev/null >'" + out + "' 2>'" + err + "'";
  return {exitStatusOf(std::system(line.c_str())), takeFile(out), takeFile(err)};
}

// One statistics-file line for whole counts: " m ", blanks to column 14, " y ", CR LF.
inline std::string statsLine(long month, long yearToDate) {
  std::string line = " ";  // appended to: GCC 12 warns falsely on " " + a temporary
  line += std::to_string(month);
  line += ' ';
  line += std::string(14 - line.size() % 14, ' ');
  return line + " " + std::to_string(yearToDate) + " \r\n";
}

#ifdef LOGTALLY_BINARY
// Copies the bundled example board to dir/board and returns its path.
inline std::string copyExampleBoard(const ScratchDirectory& dir) {
  std::string board = dir.pathOf("board");
  std::filesystem::copy(TEST_DATA_DIR "/../../examples/board", board,
                        std::filesystem::copy_options::recursive);
  return board;
}

// Runs logtally on a copy of the bundled example board inside dir and returns
// the path of the bulletin it wrote (empty when the run failed).
inline std::string writeExampleBulletin(const ScratchDirectory& dir) {
  std::string board = copyExampleBoard(dir);
  std::string run = "cd '" + board + "' && " LOGTALLY_BINARY " </dev/null >/dev/null";
  if (std::system(run.c_str()) != 0) return "";
  return board + "/BULLETIN.BBS";
}
#endif

#ifndef _WIN32
// The board lock of a directory held as another run holds it: through a
// descriptor of its own, for the object's life.
class OtherRunsLock {
 public:
  // Another run's lock of the board whose statistics file is in directory,
  // on its lock file, which is made as a run makes it.
  explicit OtherRunsLock(const std::string& directory)
      : fd_(::open((directory + "/" + platform::lockFileName<char>("STATS.DAT")).c_str(),
                   O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)) {
    struct flock firstByte {};
    firstByte.l_type = F_WRLCK;
    firstByte.l_whence = SEEK_SET;
    firstByte.l_len = 1;
    held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &firstByte) == 0;
  }
  ~OtherRunsLock() { release(); }
  OtherRunsLock(const OtherRunsLock&) = delete;
  OtherRunsLock& operator=(const OtherRunsLock&) = delete;

  bool held() const { return held_; }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    held_ = false;
  }

 private:
  int fd_;
  bool held_ = false;
};

// True when another run could take the board lock of directory now.
inline bool boardLockIsFree(const std::string& directory) {
  OtherRunsLock probe(directory);
  return probe.held();
}
#endif

// A board's listing (as ScratchDirectory::listing gives it) once a run has
// made the lock file beside STATS.DAT, which both hosts make under the same
// name and keep.
inline std::string withLockFile(const std::string& listing) {
  std::vector<std::string> names{platform::lockFileName<char>("STATS.DAT")};
  for (std::size_t at = 0, end; (end = listing.find('\n', at)) != std::string::npos; at = end + 1)
    names.push_back(listing.substr(at, end - at));
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& name : names) text += name + "\n";
  return text;
}

// Lines joined with CR LF after each, as a DOS editor saves them.
inline std::string dosLines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// How the fatal error report of either program begins, up to its address.
inline std::string reportStart(std::string_view message, int label) {
  return "\r\n" + std::string(message) + " in line " + std::to_string(label) +
         " of module TALLIVOX at address ";
}
inline std::string reportStart(platform::ErrorMessage message, int label) {
  return reportStart(platform::messageText(message), label);
}

// A board that a run changes visibly: a statistics file whose slot 11
// (dropped) holds 3 for the month, an old bulletin, and a log of one "DROP"
// line at 14:00. The configuration names the statistics file statsPath.
inline const std::string kOldBulletin = "old bulletin\r\n";
inline std::string oldBoardStats() {
  std::string file;
  for (int slot = 1; slot <= 70; ++slot) file += statsLine(slot == 11 ? 3 : 0, 0);
  return file;
}
inline void makeOldBoard(const ScratchDirectory& dir, const std::string& statsPath = "STATS.DAT") {
  dir.write("STATCFG.ZOV",
            dosLines({"Harbor", "spare", "0", statsPath, "BULLETIN.BBS", "D", "ACTIVITY.LOG"}));
  dir.write("STATS.DAT", oldBoardStats());
  dir.write("BULLETIN.BBS", kOldBulletin);
  dir.write("ACTIVITY.LOG", dosLines({"14 [1] - DROP"}));
}

}  // namespace testing_support
