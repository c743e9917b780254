// Every file call of a whole run, failed in turn: what the tables of both
// hosts share (tests/fault_table_posix_test.cc, tests/fault_table_win32_test.cc).
// A recording pass runs logtally (and tallyclear) cleanly on a scratch board
// and notes each call it makes: the operation, its number among the calls of
// that operation, the board file it concerns and what kind of handle it
// works on. Each recorded call then becomes a case for every error it can
// meaningfully return, and the run is repeated with exactly that call
// failing.
//
// What a case expects is written out plainly: the message follows from the
// error, the label from the phase the call belongs to. Whatever fails, the
// statistics file is byte for byte the old one, no temporary is left in the
// board directory and the bulletin is either the old one or the complete new
// one. Which calls there are, the errors each can return, the failures the
// design tolerates and the message of each error are the host's; each host's
// table defines the functions declared under "The host's half".
//
// Every bar of this board is drawn with equal month and year-to-date shares
// (its statistics file holds no year-to-date counts, so the bulletin copy's
// year to date is the month), so a block of the bulletin that fills up
// while a bar is written fails with that bar's "equal shares" label.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/failure.h"
#include "platform/temporary_names.h"
#include "tests/support/fault_injection.h"
#include "tests/support/programs.h"
#include "tests/support/test_support.h"

namespace testing_support {

inline constexpr std::size_t kTextBlockSize = 512;  // the text files' write buffer

// ---------------------------------------------------------------------------
// The board.

struct FaultScenario {
  const char* name;
  Program program;
  platform::CalendarDate date;
  bool asOrdinaryUser = false;  // POSIX: the file layer then checks writability by opening
};

// Month counts only: slot 11 (dropped) holds 3, slot 3 (9600 bps) 2.
inline std::string faultBoardStats() {
  std::string file;
  for (int slot = 1; slot <= 70; ++slot) file += statsLine(slot == 11 ? 3 : slot == 3 ? 2 : 0, 0);
  return file;
}

// 3000 calls at 14:00, each at 9600 bps and dropped: more than one read block.
inline std::string faultBoardLog() {
  std::string log;
  for (int i = 0; i < 3000; ++i) log += "14 [1] - Wed 9600 bps DROP\r\n";
  return log;
}

// The log and the bulletin under their names on disk (the host's half).
extern const char* const kFaultBoardLog;
extern const char* const kFaultBoardBulletin;

inline void makeFaultBoard(const ScratchDirectory& dir) {
  dir.write("STATCFG.ZOV",
            dosLines({"Harbor", "spare", "0", "STATS.DAT", "BULLETIN.BBS", "D", "ACTIVITY.LOG"}));
  dir.write("STATS.DAT", faultBoardStats());
  dir.write(kFaultBoardLog, faultBoardLog());
  dir.write(kFaultBoardBulletin, kOldBulletin);
}

// ---------------------------------------------------------------------------
// The recording pass.

// History: the save step's look for a history beside the statistics file
// (the board has none).
enum class Role { None, Config, StatsLoad, Log, Bulletin, StatsSave, History };
// Directory: the board directory opened to be synced; Resolving: a directory
// listed to resolve a name (both POSIX). LockFile: the board's lock file
// opened as it is found; Lock: every other call that makes or takes the lock.
// Walked: a step of a root run's checked walk (POSIX).
enum class Handle {
  None,
  Input,
  Probe,
  Output,
  Directory,
  Resolving,
  Lock,
  LockFile,
  Leftovers,
  Walked
};

struct CallRecord {
  Call operation;
  int nth;  // among the calls of this operation, from 1
  Role role;
  Handle handle;
  std::size_t writeSize = 0;  // writes: bytes asked for
  std::size_t writeEnd = 0;   // writes: the file's length after this write
};

// A file the recorded run has open.
struct OpenFile {
  Role role;
  Handle handle;
  std::size_t written;
  std::size_t openRecord;  // index of the call that made it
};

// The board file that path names, by its last component in any case.
inline Role roleOfPath(const std::string& path, bool saving) {
  std::string name = path.substr(path.find_last_of("\\/") + 1);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (name.find("STATCFG.ZOV") != std::string::npos) return Role::Config;
  if (name.find("STATS.DAT") != std::string::npos)
    return saving ? Role::StatsSave : Role::StatsLoad;
  if (name.find("ACTIVITY.LOG") != std::string::npos) return Role::Log;
  if (name.find("BULLETIN.BBS") != std::string::npos) return Role::Bulletin;
  if (name.find("STATS.CSV") != std::string::npos) return Role::History;
  return Role::None;
}

// The calls of one run, as a host's recording file layer notes them. A call
// that names no board file (a directory listing while a name is resolved,
// the directory synced after a rename, the lock) belongs to the file of the
// call before it. The statistics file is saved once the log has been seen,
// and tallyclear only saves it.
class CallRecorder {
 public:
  explicit CallRecorder(Program program) : program_(program) {}
  std::vector<CallRecord> records;

  CallRecord& noteNamed(Call operation, const std::string& path) {
    if (roleOfPath(path, false) == Role::Log) logSeen_ = true;
    Role role = roleOfPath(path, logSeen_ || program_ == Program::Tallyclear);
    if (role == Role::StatsLoad || role == Role::StatsSave) statsSeen_ = true;
    // A run by root checks the paths to the bulletin and the history at the
    // lock step, once it has reached the statistics file: before the log,
    // such calls are the lock step's.
    if ((role == Role::Config || role == Role::Bulletin || role == Role::History) && statsSeen_ &&
        !logSeen_)
      role = lastRole_;
    return note(operation, role == Role::None ? lastRole_ : role);
  }
  CallRecord& noteUnnamed(Call operation) { return note(operation, lastRole_); }
  // A call on file, or on one the run did not open where file is null.
  CallRecord& noteOn(Call operation, const OpenFile* file) {
    if (file == nullptr) return noteUnnamed(operation);
    CallRecord& record = note(operation, file->role);
    record.handle = file->handle;
    return record;
  }
  // The file the last call opened.
  OpenFile opened() const {
    return {records.back().role, records.back().handle, 0, records.size() - 1};
  }
  // A write of asked bytes to file, of which done were written.
  void wrote(CallRecord& record, OpenFile* file, std::size_t asked, std::size_t done) {
    record.writeSize = asked;
    if (file != nullptr) record.writeEnd = file->written += done;
  }

 private:
  CallRecord& note(Call operation, Role role) {
    lastRole_ = role;
    records.push_back({operation, ++counts_[operation], role, Handle::None});
    return records.back();
  }

  Program program_;
  std::map<Call, int> counts_;
  Role lastRole_ = Role::None;
  bool logSeen_ = false;
  bool statsSeen_ = false;
};

// ---------------------------------------------------------------------------
// The host's half.

// The real calls, each noted in recorder.
std::unique_ptr<FaultInjectingCalls> recordingCalls(CallRecorder& recorder);
// Sets up calls for scenario (POSIX: the user the run is made as).
void prepareCalls(FaultInjectingCalls& calls, const FaultScenario& scenario);
// The errors each call can meaningfully fail with.
std::vector<InjectedError> errorsFor(const CallRecord& call);
// The failures after which the run completes as if nothing happened.
bool tolerated(const CallRecord& call, InjectedError error);
platform::ErrorMessage messageFor(const CallRecord& call, InjectedError error);
const char* errorName(InjectedError error);
// True for the calls after the last write that put a saved file in place
// (its sync and its rename, say).
bool putsTheFileInPlace(Call operation);

// ---------------------------------------------------------------------------
// The clean runs.

// What a clean run leaves, and the calls it makes.
struct CleanRun {
  int status = -1;
  std::string report;
  std::string stats;
  std::string bulletin;
  std::string listing;
  std::vector<CallRecord> calls;
};

inline CleanRun recordCleanRun(const FaultScenario& scenario) {
  ScratchDirectory dir;
  makeFaultBoard(dir);
  CallRecorder recorder(scenario.program);
  std::unique_ptr<FaultInjectingCalls> calls = recordingCalls(recorder);
  prepareCalls(*calls, scenario);
  TestHost test(scenario.date, *calls);
  CleanRun clean;
  clean.status = runProgram(scenario.program, test.host);
  clean.report = test.screen.reportBytes();
  clean.stats = dir.read("STATS.DAT");
  clean.bulletin = dir.read(kFaultBoardBulletin);
  clean.listing = dir.listing();
  clean.calls = std::move(recorder.records);
  return clean;
}

inline const CleanRun& cleanRun(const FaultScenario& scenario) {
  static std::map<std::string, CleanRun> runs;
  auto found = runs.find(scenario.name);
  if (found == runs.end()) found = runs.emplace(scenario.name, recordCleanRun(scenario)).first;
  return found->second;
}

// ---------------------------------------------------------------------------
// The table.

struct Expected {
  bool completes;
  platform::ErrorMessage message = platform::ErrorMessage::PathFileAccessError;
  int label = 0;
};

// A write of a whole block is made by the item that fills the block, and so
// fails at the label of whatever wrote the block's last byte; the last, short
// block is written when the file is closed.
inline bool writtenAtClose(const CallRecord& call) {
  return call.operation != Call::Write || call.writeSize < kTextBlockSize;
}

// The label of the bar that wrote byte offset of the bulletin, 0 outside the
// bars. Every bar text begins with "@25@"; a share bar's 72-column field
// follows a blank of its template and is followed by "@0B@", a two-column
// field and CR LF; an hour bar's 31-column field by "@0B@" and a two-column
// field.
inline int barLabelAt(const std::string& bulletin, std::size_t offset) {
  for (std::size_t at = bulletin.find("@25@"); at != std::string::npos;
       at = bulletin.find("@25@", at + 1)) {
    if (bulletin.compare(at + 72, 4, "@0B@") == 0) {
      if (offset + 1 >= at && offset < at + 72 + 4 + 2 + 2) return 4210;
    } else if (bulletin.compare(at + 31, 4, "@0B@") == 0) {
      if (offset >= at && offset < at + 31 + 4 + 2) return 4410;
    }
  }
  return 0;
}

inline int labelFor(const FaultScenario& scenario, const CallRecord& call,
                    const std::string& cleanBulletin) {
  switch (call.role) {
    case Role::Config:
      return 1010;
    case Role::StatsLoad:
      return 1100;
    case Role::Log:
      return call.operation == Call::Read ? 1201 : 1200;
    case Role::Bulletin:
      if (!writtenAtClose(call)) {
        if (int bar = barLabelAt(cleanBulletin, call.writeEnd - 1)) return bar;
      }
      return 1890;
    case Role::StatsSave:
      if (scenario.program == Program::Tallyclear) {
        bool closing = putsTheFileInPlace(call.operation) ||
                       (call.operation == Call::Close && call.handle == Handle::Output) ||
                       (call.operation == Call::Write && writtenAtClose(call));
        return closing ? 1120 : 1100;
      }
      return scenario.date.day == 1 ? 4190 : 4191;
    case Role::History:
      return 4100;
    case Role::None:
      break;
  }
  return -1;
}

inline Expected expectedOutcome(const FaultScenario& scenario, const CallRecord& call,
                                InjectedError error, const std::string& cleanBulletin) {
  if (tolerated(call, error)) return {true};
  return {false, messageFor(call, error), labelFor(scenario, call, cleanBulletin)};
}

// ---------------------------------------------------------------------------
// The cases.

struct FaultCase {
  const FaultScenario* scenario;
  CallRecord call;
  InjectedError error;
};

inline const char* roleName(Role role) {
  switch (role) {
    case Role::Config:
      return "the configuration";
    case Role::StatsLoad:
      return "the statistics file, loading";
    case Role::Log:
      return "the activity log";
    case Role::Bulletin:
      return "the bulletin";
    case Role::StatsSave:
      return "the statistics file, saving";
    case Role::History:
      return "the history, looked for";
    case Role::None:
      break;
  }
  return "no board file";
}

// What a case is and what it expects, for test listings and failure reports.
inline void PrintTo(const FaultCase& c, std::ostream* out) {
  const CleanRun& clean = cleanRun(*c.scenario);
  Expected expected = expectedOutcome(*c.scenario, c.call, c.error, clean.bulletin);
  *out << callName(c.call.operation) << " #" << c.call.nth << " (" << roleName(c.call.role);
  if (c.call.handle == Handle::Directory) *out << ", its directory";
  if (c.call.handle == Handle::Probe) *out << ", testing it may be written";
  if (c.call.handle == Handle::Lock) *out << ", the board lock";
  if (c.call.handle == Handle::LockFile) *out << ", the board's lock file as found";
  if (c.call.handle == Handle::Leftovers) *out << ", looking for leftovers";
  if (c.call.operation == Call::Write) *out << ", bytes up to " << c.call.writeEnd;
  *out << ") fails with " << errorName(c.error) << ": ";
  if (expected.completes) {
    *out << "tolerated";
  } else {
    *out << platform::messageText(expected.message) << " in line " << expected.label;
  }
}

template <std::size_t count>
std::vector<FaultCase> faultCases(const FaultScenario (&scenarios)[count]) {
  std::vector<FaultCase> cases;
  for (const FaultScenario& scenario : scenarios) {
    const CleanRun& clean = cleanRun(scenario);
    if (clean.status != 0) continue;  // the clean-run test reports it
    for (const CallRecord& call : clean.calls) {
      for (InjectedError error : errorsFor(call)) cases.push_back({&scenario, call, error});
    }
  }
  return cases;
}

inline std::string faultCaseName(const ::testing::TestParamInfo<FaultCase>& info) {
  const FaultCase& c = info.param;
  return std::string(c.scenario->name) + "_" + callName(c.call.operation) +
         std::to_string(c.call.nth) + "_" + errorName(c.error);
}

// ---------------------------------------------------------------------------
// The checks.

// A clean run completes, leaves boardListing and saves the counts of its log.
inline void checkCleanRun(const FaultScenario& scenario, const std::string& boardListing) {
  const CleanRun& clean = cleanRun(scenario);
  ASSERT_EQ(clean.status, 0) << clean.report;
  EXPECT_EQ(clean.listing, boardListing);
  std::string expected;
  for (int slot = 1; slot <= 70; ++slot) {
    long month = 0;
    long yearToDate = 0;
    if (scenario.program == Program::Logtally) {
      // 3000 log lines at 9600 bps (slot 3, and so the calls of slot 25),
      // dropped (slot 11), on a Wednesday (slot 29), at 14:00 (slot 49).
      month = slot == 3                    ? 3002
              : slot == 11                 ? 3003
              : slot == 25                 ? 3002
              : (slot == 29 || slot == 49) ? 3000
                                           : 0;
      if (scenario.date.day == 1) std::swap(month, yearToDate);  // the roll-over
    }
    expected += statsLine(month, yearToDate);
  }
  EXPECT_EQ(clean.stats, expected);
  if (scenario.program == Program::Logtally) {
    EXPECT_NE(clean.bulletin, kOldBulletin);
    EXPECT_GT(clean.bulletin.size(), 4 * kTextBlockSize);
    EXPECT_NE(clean.bulletin.find("@25@"), std::string::npos) << "the board draws no bars";
  }
}

// A listing without the board's lock file, which a run makes once and keeps.
inline std::string withoutLockFile(const std::string& listing) {
  std::string lock = platform::lockFileName<char>("STATS.DAT") + "\n";
  std::size_t at = listing.find(lock);
  if (at == std::string::npos) return listing;
  return listing.substr(0, at) + listing.substr(at + lock.size());
}

// The run with the case's call failing ends as the table says.
inline void checkFaultCase(const FaultCase& c) {
  const FaultScenario& scenario = *c.scenario;
  const CleanRun& clean = cleanRun(scenario);
  Expected expected = expectedOutcome(scenario, c.call, c.error, clean.bulletin);
  ASSERT_NE(expected.label, -1) << "a call of no board file";

  ScratchDirectory dir;
  makeFaultBoard(dir);
  std::string listing = dir.listing();
  FaultInjectingCalls calls;
  prepareCalls(calls, scenario);
  calls.failCall(c.call.operation, c.call.nth, c.error);
  TestHost test(scenario.date, calls);
  int status = runProgram(scenario.program, test.host);
  std::string report = test.screen.reportBytes();

  ASSERT_GE(calls.count(c.call.operation), c.call.nth) << "the run never made the call";
  if (expected.completes) {
    EXPECT_EQ(status, 0);
    EXPECT_EQ(report, "");
    EXPECT_EQ(dir.read("STATS.DAT"), clean.stats);
  } else {
    EXPECT_EQ(status, 1);
    std::string start = reportStart(expected.message, expected.label);
    EXPECT_EQ(report.substr(0, start.size()), start);
    EXPECT_EQ(dir.read("STATS.DAT"), faultBoardStats());
  }
  bool newBulletin =
      scenario.program == Program::Logtally &&
      (expected.completes || c.call.role == Role::StatsSave || c.call.role == Role::History);
  EXPECT_EQ(dir.read(kFaultBoardBulletin), newBulletin ? clean.bulletin : kOldBulletin);
  EXPECT_EQ(withoutLockFile(dir.listing()), listing) << "a temporary was left behind";
}

}  // namespace testing_support
