// Every Win32 file call of a whole run, failed in turn (tests/support/fault_table.h
// holds what both hosts' tables share). Here the calls are the Win32 calls,
// each noted with its board file and what kind of handle it works on, and
// each fails with every Win32 error it can meaningfully return; the message
// follows from the error by the DOS mapping.
//
// Failures the design tolerates (the run completes as if nothing happened):
// - closing a file that was only read, or the handle that only tested
//   whether a file may be written;
// - the board lock's file that cannot be made, whose lock is refused once
//   (the next try, a tenth of a second on, takes it) or not to be had on its
//   disk, or that cannot be given back or closed; and the search for where
//   the statistics file leads: the run goes on, with the lock or as it would
//   without one (the load then reports a path that is wrong);
// - closing the temporary once it has been moved over its target;
// - listing a directory for the leftovers of killed runs: they stay;
// - no access to create the temporary: the directory takes no new names, so
//   the file is written in place, as DOS writes it;
// - a target refused once because another program holds it open (a sharing
//   violation where it is first tested, a sharing violation or access denied
//   to a plain writable file where it is replaced): it is tried again.
#include "tests/support/fault_table.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/temporary_names.h"
#include "tests/support/fault_injection.h"

namespace testing_support {

const char* const kFaultBoardLog = "ACTIVITY.LOG";
const char* const kFaultBoardBulletin = "BULLETIN.BBS";

namespace {

// The path as the board's ASCII names compare with it.
std::string narrowed(const wchar_t* path) {
  std::string name;
  for (const wchar_t* c = path; *c != 0; ++c) name += static_cast<char>(*c & 0x7F);
  return name;
}

class RecordingCalls : public FaultInjectingCalls {
 public:
  explicit RecordingCalls(CallRecorder& recorder) : recorder_(recorder) {}

  platform::Handle createFile(const wchar_t* path, std::uint32_t access, std::uint32_t share,
                              std::uint32_t disposition, std::uint32_t flags) override {
    std::string name = narrowed(path);
    recorder_.noteNamed(Call::Create, name).handle =
        name.ends_with(platform::kLockFileSuffix) ? Handle::Lock
        : access == 0                             ? Handle::Resolving
        : (access & GENERIC_WRITE) == 0           ? Handle::Input
        : disposition == OPEN_EXISTING            ? Handle::Probe
                                                  : Handle::Output;
    OpenFile opened = recorder_.opened();
    platform::Handle file =
        FaultInjectingCalls::createFile(path, access, share, disposition, flags);
    if (file != platform::kInvalidHandle) files_[file] = opened;
    return file;
  }
  bool fileFacts(platform::Handle file, platform::OpenFileFacts& facts) override {
    recorder_.noteOn(Call::FileFacts, fileOf(file));
    return FaultInjectingCalls::fileFacts(file, facts);
  }
  std::uint32_t getFileAttributes(const wchar_t* path) override {
    recorder_.noteNamed(Call::GetAttributes, narrowed(path));
    return FaultInjectingCalls::getFileAttributes(path);
  }
  bool setFileAttributes(const wchar_t* path, std::uint32_t attributes) override {
    recorder_.noteNamed(Call::SetAttributes, narrowed(path)).handle = Handle::Output;
    return FaultInjectingCalls::setFileAttributes(path, attributes);
  }
  bool readFile(platform::Handle file, void* buffer, std::uint32_t count,
                std::uint32_t& done) override {
    recorder_.noteOn(Call::Read, fileOf(file));
    return FaultInjectingCalls::readFile(file, buffer, count, done);
  }
  bool writeFile(platform::Handle file, const void* bytes, std::uint32_t count,
                 std::uint32_t& done) override {
    CallRecord& record = recorder_.noteOn(Call::Write, fileOf(file));
    bool ok = FaultInjectingCalls::writeFile(file, bytes, count, done);
    recorder_.wrote(record, &files_[file], count, done);
    return ok;
  }
  bool flushFileBuffers(platform::Handle file) override {
    recorder_.noteOn(Call::Flush, fileOf(file));
    return FaultInjectingCalls::flushFileBuffers(file);
  }
  bool closeHandle(platform::Handle object) override {
    recorder_.noteOn(Call::Close, fileOf(object));
    files_.erase(object);
    return FaultInjectingCalls::closeHandle(object);
  }
  bool moveFileEx(const wchar_t* from, const wchar_t* to, std::uint32_t flags) override {
    recorder_.noteNamed(Call::Move, narrowed(to)).handle = Handle::Output;
    return FaultInjectingCalls::moveFileEx(from, to, flags);
  }
  bool deleteFile(const wchar_t* path) override {
    recorder_.noteNamed(Call::Delete, narrowed(path));
    return FaultInjectingCalls::deleteFile(path);
  }
  bool listDirectory(const wchar_t* directory, std::vector<std::wstring>& names) override {
    recorder_.noteUnnamed(Call::List).handle = Handle::Leftovers;
    return FaultInjectingCalls::listDirectory(directory, names);
  }
  bool finalPathName(platform::Handle file, std::wstring& path) override {
    recorder_.noteOn(Call::FinalPath, fileOf(file));
    return FaultInjectingCalls::finalPathName(file, path);
  }
  bool lockFile(platform::Handle file) override {
    recorder_.noteOn(Call::LockFile, fileOf(file));
    return FaultInjectingCalls::lockFile(file);
  }
  bool unlockFile(platform::Handle file) override {
    recorder_.noteOn(Call::UnlockFile, fileOf(file));
    return FaultInjectingCalls::unlockFile(file);
  }
  bool deleteOnClose(platform::Handle file) override {
    recorder_.noteOn(Call::DeleteOnClose, fileOf(file));
    return FaultInjectingCalls::deleteOnClose(file);
  }

 private:
  OpenFile* fileOf(platform::Handle file) {
    auto found = files_.find(file);
    return found == files_.end() ? nullptr : &found->second;
  }

  CallRecorder& recorder_;
  std::map<platform::Handle, OpenFile> files_;
};

}  // namespace

std::unique_ptr<FaultInjectingCalls> recordingCalls(CallRecorder& recorder) {
  return std::make_unique<RecordingCalls>(recorder);
}

void prepareCalls(FaultInjectingCalls&, const FaultScenario&) {}

std::vector<InjectedError> errorsFor(const CallRecord& call) {
  switch (call.operation) {
    case Call::Create:
      if (call.handle == Handle::Output) {
        return {ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ERROR_TOO_MANY_OPEN_FILES};
      }
      if (call.handle == Handle::Lock) {
        return {ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ERROR_SHARING_VIOLATION,
                ERROR_TOO_MANY_OPEN_FILES};
      }
      if (call.handle == Handle::Resolving) {
        return {ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND, ERROR_TOO_MANY_OPEN_FILES};
      }
      return {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_TOO_MANY_OPEN_FILES};
    case Call::FileFacts:
      return {ERROR_IO_DEVICE};
    case Call::GetAttributes:
      return {ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND};
    case Call::SetAttributes:
      return {ERROR_ACCESS_DENIED, ERROR_DISK_FULL};
    case Call::Read:
      return {ERROR_LOCK_VIOLATION, ERROR_IO_DEVICE};
    case Call::Write:
      return {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL, ERROR_LOCK_VIOLATION};
    case Call::Flush:
      return {ERROR_DISK_FULL, ERROR_IO_DEVICE};
    case Call::Close:
      if (call.handle == Handle::Lock) return {ERROR_INVALID_HANDLE};
      return call.handle == Handle::Output
                 ? std::vector<InjectedError>{ERROR_DISK_FULL, ERROR_IO_DEVICE}
                 : std::vector<InjectedError>{ERROR_IO_DEVICE};
    case Call::Move:
      return {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL, ERROR_IO_DEVICE};
    case Call::Delete:
    case Call::List:
      return {ERROR_ACCESS_DENIED};
    case Call::FinalPath:
      return {ERROR_PATH_NOT_FOUND};
    case Call::LockFile:
      return {ERROR_LOCK_VIOLATION, ERROR_NOT_SUPPORTED};
    case Call::UnlockFile:
      return {ERROR_NOT_LOCKED};
    case Call::DeleteOnClose:
      return {ERROR_ACCESS_DENIED};
  }
  return {};
}

bool tolerated(const CallRecord& call, InjectedError error) {
  if (call.operation == Call::Close) return true;  // the temporary's, after its move, too
  if (call.handle == Handle::Leftovers) return true;
  if (call.handle == Handle::Lock || call.handle == Handle::Resolving) {
    return call.operation != Call::Create || error != ERROR_TOO_MANY_OPEN_FILES;
  }
  if (call.operation == Call::Create && call.handle == Handle::Output) {
    return error == ERROR_ACCESS_DENIED;
  }
  // A holder that shares no writing is waited for, and this one let go.
  if (call.handle == Handle::Probe && error == ERROR_SHARING_VIOLATION) return true;
  // Every board file exists beforehand, plain and writable.
  return call.operation == Call::Move &&
         (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION);
}

platform::ErrorMessage messageFor(const CallRecord&, InjectedError error) {
  switch (error) {
    case ERROR_PATH_NOT_FOUND:
      return platform::ErrorMessage::PathNotFound;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return platform::ErrorMessage::PermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return platform::ErrorMessage::DiskFull;
    case ERROR_TOO_MANY_OPEN_FILES:
      return platform::ErrorMessage::TooManyFiles;
    default:
      return platform::ErrorMessage::PathFileAccessError;  // ERROR_ACCESS_DENIED, ERROR_IO_DEVICE
  }
}

const char* errorName(InjectedError error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
      return "ACCESS_DENIED";
    case ERROR_SHARING_VIOLATION:
      return "SHARING_VIOLATION";
    case ERROR_LOCK_VIOLATION:
      return "LOCK_VIOLATION";
    case ERROR_DISK_FULL:
      return "DISK_FULL";
    case ERROR_HANDLE_DISK_FULL:
      return "HANDLE_DISK_FULL";
    case ERROR_TOO_MANY_OPEN_FILES:
      return "TOO_MANY_OPEN_FILES";
    case ERROR_PATH_NOT_FOUND:
      return "PATH_NOT_FOUND";
    case ERROR_IO_DEVICE:
      return "IO_DEVICE";
    case ERROR_INVALID_NAME:
      return "INVALID_NAME";
    case ERROR_INVALID_HANDLE:
      return "INVALID_HANDLE";
    case ERROR_NOT_SUPPORTED:
      return "NOT_SUPPORTED";
    case ERROR_NOT_LOCKED:
      return "NOT_LOCKED";
  }
  return "ERROR";
}

bool putsTheFileInPlace(Call operation) {
  return operation == Call::Flush || operation == Call::SetAttributes || operation == Call::Move;
}

}  // namespace testing_support

namespace {

using testing_support::Call;
using testing_support::CallRecord;
using testing_support::FaultCase;
using testing_support::FaultScenario;
using testing_support::Program;

const FaultScenario kScenarios[] = {
    {"LogtallyFifth", Program::Logtally, {2026, 3, 5}},
    {"LogtallyFirst", Program::Logtally, {2026, 3, 1}},
    {"Tallyclear", Program::Tallyclear, {2026, 3, 5}},
};

TEST(WindowsFaultTableBoard, CleanRunsCompleteAndSaveByTheRules) {
  for (const FaultScenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.name);
    testing_support::checkCleanRun(
        scenario,
        testing_support::withLockFile("ACTIVITY.LOG\nBULLETIN.BBS\nSTATCFG.ZOV\nSTATS.DAT\n"));
    // Each save probes, writes a temporary and moves it over the target.
    int saves = scenario.program == Program::Logtally ? 2 : 1;
    int moves = 0;
    for (const CallRecord& call : testing_support::cleanRun(scenario).calls) {
      moves += call.operation == Call::Move;
    }
    EXPECT_EQ(moves, saves);
  }
}

class WindowsFaultTable : public ::testing::TestWithParam<FaultCase> {};

TEST_P(WindowsFaultTable, EndsAsTheTableSays) { testing_support::checkFaultCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(EveryCall, WindowsFaultTable,
                         ::testing::ValuesIn(testing_support::faultCases(kScenarios)),
                         testing_support::faultCaseName);

}  // namespace
