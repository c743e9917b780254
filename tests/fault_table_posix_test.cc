// Every file operation of a whole run, failed in turn (tests/support/fault_table.h
// holds what both hosts' tables share). Here the calls are the POSIX system
// calls, each noted with its board file and what kind of descriptor it works
// on, and each fails with every errno it can meaningfully return (no space,
// I/O error, no permission, too many files).
//
// Failures the design tolerates (the run completes as if nothing happened):
// - closing any descriptor: a file that was read has been read, a saved one
//   was synced before its rename, and the rest only probed, walked or locked;
// - giving the new file the old one's owner: done where allowed, as the
//   owner of a file written afresh would not be kept either;
// - opening, syncing or closing the directory after the rename: the new file
//   is already in its place, and reporting a failure now would make the
//   operator run again and count the log twice;
// - no permission to create the temporary: the directory takes no new
//   names, so the file is written in place, as DOS writes it;
// - the board lock: a lock file that cannot be made (unless no handle is
//   free: "Too many files") or a lock the system refuses means going on
//   without it; a lock found taken is waited for and tried again; a lock
//   file found but not opened for writing is "Permission denied";
// - a temporary's flock: one the system refuses cannot be taken by another
//   run's cleanup either, and one found taken is given up for a new one;
// - listing a directory for the leftovers of killed runs: what cannot be
//   listed is left where it is.
//
// A listing made to resolve a name always directly follows the lstat that
// found the name missing as written; any other listing looks for leftovers.
#include "tests/support/fault_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/temporary_names.h"
#include "tests/support/fault_injection.h"

namespace testing_support {

// The log and the bulletin are on disk in small letters, so that opening them
// by the configured names lists the directory.
const char* const kFaultBoardLog = "activity.log";
const char* const kFaultBoardBulletin = "bulletin.bbs";

namespace {

class RecordingCalls : public FaultInjectingCalls {
 public:
  explicit RecordingCalls(CallRecorder& recorder) : recorder_(recorder) {}

  int open(const char* path, int flags, mode_t mode) override {
    bool lockFile = std::string_view(path).ends_with(platform::kLockFileSuffix);
    const OpenFile* reopened = (flags & O_DIRECTORY) ? nullptr : reopenedFile(path);
    if (reopened != nullptr) {
      // A file reopened through its descriptor is the file it was.
      CallRecord& record = recorder_.noteOn(Call::Open, reopened);
      record.handle = reopened->handle == Handle::Walked ? Handle::Input : reopened->handle;
    } else {
      recorder_.noteNamed(Call::Open, path).handle =
          lockFile                          ? (flags & O_CREAT) ? Handle::Lock : Handle::LockFile
          : (flags & O_DIRECTORY)           ? Handle::Directory
          : (flags & O_ACCMODE) == O_RDONLY ? Handle::Input
          : (flags & O_CREAT)               ? Handle::Output
                                            : Handle::Probe;
    }
    OpenFile file = recorder_.opened();
    int fd = FaultInjectingCalls::open(path, flags, mode);
    if (fd >= 0) files_[fd] = file;
    return fd;
  }
  int mkstemp(char* pathTemplate) override {
    recorder_.noteNamed(Call::Mkstemp, pathTemplate).handle = Handle::Output;
    OpenFile file = recorder_.opened();
    int fd = FaultInjectingCalls::mkstemp(pathTemplate);
    if (fd >= 0) files_[fd] = file;
    return fd;
  }
  ssize_t read(int fd, void* buffer, size_t count) override {
    recorder_.noteOn(Call::Read, fileOf(fd));
    return FaultInjectingCalls::read(fd, buffer, count);
  }
  ssize_t write(int fd, const void* buffer, size_t count) override {
    CallRecord& record = recorder_.noteOn(Call::Write, fileOf(fd));
    ssize_t n = FaultInjectingCalls::write(fd, buffer, count);
    recorder_.wrote(record, &files_[fd], count, n > 0 ? static_cast<std::size_t>(n) : 0);
    return n;
  }
  int fsync(int fd) override {
    recorder_.noteOn(Call::Fsync, fileOf(fd));
    return FaultInjectingCalls::fsync(fd);
  }
  int close(int fd) override {
    recorder_.noteOn(Call::Close, fileOf(fd));
    files_.erase(fd);
    return FaultInjectingCalls::close(fd);
  }
  int fstat(int fd, struct stat* info) override {
    recorder_.noteOn(Call::Fstat, fileOf(fd));
    return FaultInjectingCalls::fstat(fd, info);
  }
  int fchmod(int fd, mode_t mode) override {
    recorder_.noteOn(Call::Fchmod, fileOf(fd));
    return FaultInjectingCalls::fchmod(fd, mode);
  }
  int fchown(int fd, uid_t owner, gid_t group) override {
    recorder_.noteOn(Call::Fchown, fileOf(fd));
    return FaultInjectingCalls::fchown(fd, owner, group);
  }
  // A temporary's lock, which keeps other runs' cleanups off it.
  int flock(int fd, int operation) override {
    recorder_.noteOn(Call::Flock, fileOf(fd));
    return FaultInjectingCalls::flock(fd, operation);
  }
  int setOfdLock(int fd, const struct flock& lock) override {
    recorder_.noteOn(Call::OfdLock, fileOf(fd)).handle = Handle::Lock;
    return FaultInjectingCalls::setOfdLock(fd, lock);
  }
  // The steps of a root run's checked walks belong to the file walked to.
  int openat(int directory, const char* path, int flags, mode_t mode) override {
    recorder_.noteNamed(Call::Openat, path).handle = Handle::Walked;
    OpenFile file = recorder_.opened();
    int fd = FaultInjectingCalls::openat(directory, path, flags, mode);
    if (fd >= 0) files_[fd] = file;
    return fd;
  }
  // An ACL is read through /proc/self/fd/N of what it belongs to, or by the
  // name of the statistics file as the lock file is made.
  ssize_t getxattr(const char* path, const char* name, void* value, size_t size) override {
    noteByPath(Call::Getxattr, path);
    return FaultInjectingCalls::getxattr(path, name, value, size);
  }
  int setxattr(const char* path, const char* name, const void* value, size_t size) override {
    noteByPath(Call::Setxattr, path);
    return FaultInjectingCalls::setxattr(path, name, value, size);
  }
  int chmod(const char* path, mode_t mode) override {
    noteByPath(Call::Chmod, path);
    return FaultInjectingCalls::chmod(path, mode);
  }
  int fstatat(int directory, const char* path, struct stat* info, int flags) override {
    recorder_.noteNamed(Call::Fstatat, path);
    return FaultInjectingCalls::fstatat(directory, path, info, flags);
  }
  ssize_t readlinkat(int directory, const char* path, char* buffer, size_t size) override {
    recorder_.noteUnnamed(Call::Readlinkat);
    return FaultInjectingCalls::readlinkat(directory, path, buffer, size);
  }
  bool currentDirectory(std::string& path) override {
    recorder_.noteUnnamed(Call::CurrentDirectory);
    return FaultInjectingCalls::currentDirectory(path);
  }
  int stat(const char* path, struct stat* info) override {
    recorder_.noteNamed(Call::Stat, path);
    return FaultInjectingCalls::stat(path, info);
  }
  int lstat(const char* path, struct stat* info) override {
    recorder_.noteNamed(Call::Lstat, path);
    int result = FaultInjectingCalls::lstat(path, info);
    lstatMissed_ = result != 0 && errno == ENOENT;
    return result;
  }
  ssize_t readlink(const char* path, char* buffer, size_t size) override {
    recorder_.noteNamed(Call::Readlink, path);
    return FaultInjectingCalls::readlink(path, buffer, size);
  }
  int rename(const char* from, const char* to) override {
    recorder_.noteNamed(Call::Rename, to).handle = Handle::Output;
    return FaultInjectingCalls::rename(from, to);
  }
  int unlink(const char* path) override {
    recorder_.noteNamed(Call::Unlink, path);
    return FaultInjectingCalls::unlink(path);
  }
  bool listDirectory(const char* path, std::vector<std::string>& names) override {
    bool resolving = lstatMissed_ && !recorder_.records.empty() &&
                     recorder_.records.back().operation == Call::Lstat;
    recorder_.noteNamed(Call::ListDirectory, path).handle =
        resolving ? Handle::Resolving : Handle::Leftovers;
    return FaultInjectingCalls::listDirectory(path, names);
  }

 private:
  OpenFile* fileOf(int fd) {
    auto found = files_.find(fd);
    return found == files_.end() ? nullptr : &found->second;
  }
  // The open file that path names as /proc/self/fd/N, if it is one.
  OpenFile* reopenedFile(const char* path) {
    constexpr std::string_view kPrefix = "/proc/self/fd/";
    std::string_view rest = path;
    if (!rest.starts_with(kPrefix)) return nullptr;
    rest.remove_prefix(kPrefix.size());
    if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos)
      return nullptr;
    return fileOf(std::stoi(std::string(rest)));
  }
  void noteByPath(Call operation, const char* path) {
    if (const OpenFile* file = reopenedFile(path)) {
      recorder_.noteOn(operation, file);
    } else {
      recorder_.noteNamed(operation, path);
    }
  }

  CallRecorder& recorder_;
  std::map<int, OpenFile> files_;
  bool lstatMissed_ = false;  // the last lstat found nothing
};

}  // namespace

std::unique_ptr<FaultInjectingCalls> recordingCalls(CallRecorder& recorder) {
  return std::make_unique<RecordingCalls>(recorder);
}

void prepareCalls(FaultInjectingCalls& calls, const FaultScenario& scenario) {
  calls.pretendUserId(scenario.asOrdinaryUser ? 1000 : 0);
}

std::vector<InjectedError> errorsFor(const CallRecord& call) {
  switch (call.operation) {
    case Call::Open:
      // Creating the lock file can also find no room for a new entry.
      if (call.handle == Handle::Lock) return {ENOSPC, EACCES, EIO, EMFILE};
      return {EACCES, EIO, EMFILE};
    case Call::Read:
      return {EIO};
    case Call::Write:
      return {ENOSPC, EIO};
    case Call::Fsync:
      return call.handle == Handle::Output ? std::vector<int>{ENOSPC, EIO} : std::vector<int>{EIO};
    case Call::Close:
      return call.handle == Handle::Output ? std::vector<int>{ENOSPC, EIO} : std::vector<int>{EIO};
    case Call::Fstat:
      return {EIO};
    case Call::Stat:
    case Call::Lstat:
    case Call::Readlink:
      return {EACCES, EIO};
    case Call::Rename:
      return {ENOSPC, EACCES, EIO};
    case Call::Unlink:
      return {EACCES, EIO};
    case Call::Mkstemp:
      return {ENOSPC, EACCES, EIO, EMFILE};
    case Call::Fchmod:
    case Call::Fchown:
      return {EIO};
    case Call::Flock:
      return {EWOULDBLOCK, ENOLCK, EINVAL};
    case Call::OfdLock:
      return {EWOULDBLOCK, EACCES, ENOLCK, EINVAL};
    case Call::ListDirectory:
    case Call::Openat:
      return {EACCES, EIO, EMFILE};
    case Call::Fstatat:
    case Call::Readlinkat:
    case Call::Renameat:
    case Call::Unlinkat:
    case Call::CurrentDirectory:
    case Call::Getxattr:
    case Call::Setxattr:
    case Call::Chmod:
      return {EACCES, EIO};
  }
  return {};
}

bool tolerated(const CallRecord& call, InjectedError error) {
  if (call.operation == Call::Close) return true;
  // A history that cannot be looked for is looked for under its name as
  // written, which this board does not have either; only a lack of handles
  // stops the run.
  if (call.role == Role::History) return error != EMFILE;
  if (call.operation == Call::Fchown) return call.handle != Handle::Lock;
  if (call.operation == Call::Flock) return true;
  if (call.handle == Handle::LockFile) return false;
  if (call.handle == Handle::Lock && call.operation == Call::Fchmod) return false;
  if (call.handle == Handle::Lock) return error != EMFILE;
  if (call.handle == Handle::Leftovers) return true;
  if (call.handle == Handle::Directory) return true;
  return call.operation == Call::Mkstemp && error == EACCES;
}

platform::ErrorMessage messageFor(const CallRecord& call, InjectedError error) {
  // A lock file found that this run may not open belongs to other accounts.
  if (call.handle == Handle::LockFile && error == EACCES)
    return platform::ErrorMessage::PermissionDenied;
  switch (error) {
    case ENOSPC:
      return platform::ErrorMessage::DiskFull;
    case EMFILE:
      return platform::ErrorMessage::TooManyFiles;
    default:
      return platform::ErrorMessage::PathFileAccessError;  // EIO, EACCES
  }
}

const char* errorName(InjectedError error) {
  switch (error) {
    case ENOSPC:
      return "ENOSPC";
    case EIO:
      return "EIO";
    case EACCES:
      return "EACCES";
    case EMFILE:
      return "EMFILE";
    case EWOULDBLOCK:
      return "EWOULDBLOCK";
    case ENOLCK:
      return "ENOLCK";
    case EINVAL:
      return "EINVAL";
  }
  return "E";
}

bool putsTheFileInPlace(Call operation) {
  return operation == Call::Fsync || operation == Call::Rename;
}

}  // namespace testing_support

namespace {

using testing_support::FaultCase;
using testing_support::FaultScenario;
using testing_support::Program;

const FaultScenario kScenarios[] = {
    {"LogtallyFifth", Program::Logtally, {2026, 3, 5}, false},
    {"LogtallyFirstAsUser", Program::Logtally, {2026, 3, 1}, true},
    {"Tallyclear", Program::Tallyclear, {2026, 3, 5}, false},
};

TEST(FaultTableBoard, CleanRunsCompleteAndSaveByTheRules) {
  for (const FaultScenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.name);
    testing_support::checkCleanRun(scenario,
                                   ".STATS.DAT.logtally.lock\nSTATCFG.ZOV\nSTATS.DAT\n"
                                   "activity.log\nbulletin.bbs\n");
  }
}

// The lock file's calls are in the table, each with the errors that tell
// its outcomes apart: found but not this run's, not made, not owned, not locked.
TEST(FaultTableBoard, CoversTheLockFilesCalls) {
  using testing_support::Call;
  using testing_support::Handle;
  struct Covered {
    Call operation;
    Handle handle;
    int error;
  };
  const Covered wanted[] = {
      {Call::Open, Handle::LockFile, EACCES},     {Call::Open, Handle::LockFile, EMFILE},
      {Call::Open, Handle::Lock, ENOSPC},         {Call::Open, Handle::Lock, EMFILE},
      {Call::Fchown, Handle::Lock, EIO},          {Call::Fchmod, Handle::Lock, EIO},
      {Call::OfdLock, Handle::Lock, EWOULDBLOCK}, {Call::OfdLock, Handle::Lock, ENOLCK},
  };
  std::vector<FaultCase> cases = testing_support::faultCases(kScenarios);
  for (const FaultScenario& scenario : kScenarios) {
    for (const Covered& c : wanted) {
      bool found = false;
      for (const FaultCase& fault : cases) {
        found = found || (fault.scenario == &scenario && fault.call.operation == c.operation &&
                          fault.call.handle == c.handle && fault.error == c.error);
      }
      EXPECT_TRUE(found) << scenario.name << ": " << testing_support::callName(c.operation) << " "
                         << testing_support::errorName(c.error);
    }
  }
}

class FaultTable : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultTable, EndsAsTheTableSays) { testing_support::checkFaultCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(EveryCall, FaultTable,
                         ::testing::ValuesIn(testing_support::faultCases(kScenarios)),
                         testing_support::faultCaseName);

}  // namespace
