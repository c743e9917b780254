// The Windows programs, run under Wine from the Linux side, against the
// Linux build. Each case is a board made twice in a fresh directory: the
// Linux program runs in one copy and the Windows one, under Wine, in the
// other, both as the BBS host runs them (standard input from /dev/null,
// standard output into a file) and with faketime setting the date. Exit
// status, standard output and every file of the board must then be the same
// byte for byte, and where a golden bulletin exists, the bulletin must be it.
//
// Runs interrupted from outside: under Wine a SIGINT reaches the program as
// a Ctrl-C event. A helper of the Windows build (interrupted_run) runs a
// program that blocks for good at a chosen write to a temporary once it has
// said which; only then is the signal sent, so nothing here is timed.
//
// tallystats reports the statistics file's modification time, so the boards
// it reads have that time set here, the same in both copies.
//
// The cases leave out what differs by design: drive letters (real on
// Windows), names outside ASCII (UTF-16 on Windows, bytes on Linux) and
// Windows' device names.
//
// The Windows build is named by LOGTALLY_WINDOWS_BUILD, which
// scripts/test-windows sets after cross-building it and preparing Wine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "board/history.h"
#include "tests/support/golden_bulletins.h"
#include "tests/support/test_support.h"
#include "textio/text_writer.h"

namespace {

using testing_support::dosLines;
using testing_support::ScratchDirectory;
using testing_support::statsLine;

// Why the cases cannot run here; empty when they can.
std::string missingForWine() {
#ifdef LOGTALLY_SANITIZED
  return "faketime does not mix with AddressSanitizer";
#endif
  const char* build = std::getenv("LOGTALLY_WINDOWS_BUILD");
  if (build == nullptr || *build == 0) {
    return "LOGTALLY_WINDOWS_BUILD does not name the Windows build (scripts/test-windows sets it)";
  }
  if (std::system("command -v wine >/dev/null 2>&1") != 0) return "wine is not installed";
  if (std::system("command -v faketime >/dev/null 2>&1") != 0) return "faketime is not installed";
  return "";
}

std::string windowsProgram(const std::string& name) {
  return std::string(std::getenv("LOGTALLY_WINDOWS_BUILD")) + "/" + name + ".exe";
}

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  std::map<std::string, std::string> files;  // the board's files afterwards
};

// Every file under directory, by its path there.
std::map<std::string, std::string> filesOf(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    if (!entry.is_regular_file()) continue;
    std::string path = entry.path().string();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string bytes;
    char buffer[4096];
    for (std::size_t n; f != nullptr && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
      bytes.append(buffer, n);
    if (f != nullptr) std::fclose(f);
    files[path.substr(directory.size() + 1)] = bytes;
  }
  return files;
}

// Runs command in directory as the BBS host runs the programs, and reads
// back everything the directory holds afterwards.
Outcome runOn(const std::string& directory, const std::string& command) {
  testing_support::ProcessOutcome run = testing_support::runApart(directory, command);
  return {run.status, run.out, run.err, filesOf(directory)};
}

struct Board {
  std::map<std::string, std::string> files;
  std::vector<std::string> readOnly;  // names without any write bit
  std::vector<std::string> directories;
  std::map<std::string, std::time_t> modified;  // modification times to set
};

void makeBoard(const Board& board, const std::string& directory) {
  std::filesystem::create_directories(directory);
  for (const std::string& name : board.directories) {
    std::filesystem::create_directories(directory + "/" + name);
  }
  for (const auto& [name, bytes] : board.files) {
    std::FILE* f = std::fopen((directory + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr) << name;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  for (const std::string& name : board.readOnly) {
    ::chmod((directory + "/" + name).c_str(), 0444);
  }
  for (const auto& [name, when] : board.modified) {
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (directory + "/" + name).c_str(), times, 0), 0) << name;
  }
}

std::string configFile(const std::string& title, const std::string& stats,
                       const std::string& bulletin, const std::string& saveMode,
                       const std::string& log) {
  return dosLines({title, "spare", "0", stats, bulletin, saveMode, log});
}

std::string zeroStats() {
  std::string file;
  for (int slot = 1; slot <= 70; ++slot) file += statsLine(0, 0);
  return file;
}

// The statistics file from which a run over an empty log makes this bulletin
// copy: the stored year to date leaves out the month.
std::string statsForCopy(const board::StatTable& copy) {
  std::string bytes;
  textio::TextWriter writer = textio::memoryWriter(bytes);
  for (int slot = 1; slot <= 70; ++slot) {
    writer.writeNumber(copy.monthCount[slot]);
    writer.nextZone();
    writer.writeNumber(copy.yearToDateCount[slot] - copy.monthCount[slot]);
    writer.endLine();
  }
  writer.close();
  return bytes;
}

Board exampleBoard() {
  Board board;
  for (const auto& entry :
       std::filesystem::directory_iterator(TEST_DATA_DIR "/../../examples/board")) {
    std::FILE* f = std::fopen(entry.path().c_str(), "rb");
    std::string bytes;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
    board.files[entry.path().filename().string()] = bytes;
  }
  return board;
}

Board goldenBoard(const testing_support::GoldenBulletin& golden) {
  Board board;
  board.files["STATCFG.ZOV"] =
      configFile(golden.title, "STATS.DAT", "BULLETIN.BBS", "D", "ACTIVITY.LOG");
  board.files["STATS.DAT"] = statsForCopy(golden.copy);
  board.files["ACTIVITY.LOG"] = "";
  return board;
}

std::string fakeDate(platform::CalendarDate date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d 10:00:00", date.year, date.month, date.day);
  return text;
}

struct ProgramCase {
  std::string name;
  Board board;
  std::string program;  // logtally, tallyclear, bulletinview or tallystats
  std::string arguments;
  std::string date;  // for faketime
  int status;
  std::string goldenBulletin;  // in tests/data, or empty
  std::string goldenOutput{};  // the standard output's, in tests/data, or empty
  // The clock stopped at date: a history's rows carry the time of the save.
  bool clockStopped = false;
};

void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.name; }

std::vector<ProgramCase> programCases() {
  std::vector<ProgramCase> cases;
  cases.push_back({"ExampleBoard", exampleBoard(), "logtally", "", "2026-03-05 10:00:00", 0, ""});
  cases.push_back(
      {"ExampleBoardOnTheFirst", exampleBoard(), "logtally", "", "2026-04-01 10:00:00", 0, ""});
  for (const testing_support::GoldenBulletin& golden : testing_support::goldenBulletins()) {
    std::string name = std::filesystem::path(golden.goldenFile).stem().string();
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    for (std::size_t at; (at = name.find('_')) != std::string::npos;) {
      name.erase(at, 1);
      name[at] = static_cast<char>(name[at] - 'a' + 'A');
    }
    cases.push_back({"Golden" + name, goldenBoard(golden), "logtally", "", fakeDate(golden.today),
                     0, golden.goldenFile});
  }

  Board drops;
  drops.files["STATCFG.ZOV"] =
      configFile("Harbor", "stats.dat", "bulletin.bbs", "", "SUB\\activity.log");
  drops.directories = {"SUB"};
  std::string stats = zeroStats();
  stats.replace(10 * 19, 19, statsLine(3, 10));  // slot 11
  drops.files["STATS.DAT"] = stats;
  drops.files["SUB/ACTIVITY.LOG"] = dosLines({"08 [2] - DROP", "14 [1] - Wed 9600 bps DROP"});
  cases.push_back(
      {"FirstOfJanuaryClearsTheYear", drops, "logtally", "", "2027-01-01 10:00:00", 0, ""});
  cases.push_back(
      {"NamesInAnyCaseAndBackslashes", drops, "logtally", "", "2026-06-09 10:00:00", 0, ""});

  cases.push_back({"EmptyDirectory", Board{}, "logtally", "", "2026-03-05 10:00:00", 1, ""});
  Board noStats = drops;
  noStats.files.erase("STATS.DAT");
  cases.push_back({"MissingStatistics", noStats, "logtally", "", "2026-03-05 10:00:00", 1, ""});
  Board noLog = drops;
  noLog.files.erase("SUB/ACTIVITY.LOG");
  cases.push_back({"MissingLog", noLog, "logtally", "", "2026-03-05 10:00:00", 1, ""});
  Board shortStats = drops;
  shortStats.files["STATS.DAT"] = stats.substr(0, 69 * 19);
  cases.push_back({"SixtyNineLines", shortStats, "logtally", "", "2026-03-05 10:00:00", 1, ""});
  Board noBulletinDirectory = drops;
  noBulletinDirectory.files["STATCFG.ZOV"] =
      configFile("Harbor", "STATS.DAT", "NODIR\\BULLETIN.BBS", "D", "SUB\\ACTIVITY.LOG");
  cases.push_back({"MissingBulletinDirectory", noBulletinDirectory, "logtally", "",
                   "2026-03-05 10:00:00", 1, ""});
  Board badName = drops;
  badName.files["STATCFG.ZOV"] =
      configFile("Harbor", "ST*TS.DAT", "BULLETIN.BBS", "D", "SUB\\ACTIVITY.LOG");
  cases.push_back({"BadStatisticsName", badName, "logtally", "", "2026-03-05 10:00:00", 1, ""});
  Board readOnly = drops;
  readOnly.files["STATCFG.ZOV"] =
      configFile("Harbor", "STATS.DAT", "BULLETIN.BBS", "D", "SUB\\ACTIVITY.LOG");
  readOnly.readOnly = {"STATS.DAT"};
  cases.push_back({"ReadOnlyStatistics", readOnly, "logtally", "", "2026-03-05 10:00:00", 1, ""});

  cases.push_back(
      {"LogtallyHelp", exampleBoard(), "logtally", "--help", "2026-03-05 10:00:00", 0, ""});
  cases.push_back(
      {"LogtallyVersion", exampleBoard(), "logtally", "--VERSION", "2026-03-05 10:00:00", 0, ""});
  cases.push_back(
      {"LogtallyWithANodeNumber", exampleBoard(), "logtally", "-N1", "2026-03-05 10:00:00", 0, ""});
  cases.push_back({"TallyclearRefusesANodeNumber", exampleBoard(), "tallyclear", "-N1",
                   "2026-03-05 10:00:00", 2, ""});

  Board fresh;
  fresh.files["STATCFG.ZOV"] = configFile("Harbor", "STATS.DAT", "B", "D", "L");
  cases.push_back(
      {"TallyclearCreatesTheFile", fresh, "tallyclear", "", "2026-03-05 10:00:00", 0, ""});
  Board counted = fresh;
  counted.files["STATS.DAT"] = stats;
  cases.push_back(
      {"TallyclearClearsTheCounts", counted, "tallyclear", "", "2026-03-05 10:00:00", 0, ""});
  Board nowhere;
  nowhere.files["STATCFG.ZOV"] = configFile("Harbor", "NOWHERE\\STATS.DAT", "B", "D", "L");
  cases.push_back(
      {"TallyclearMissingDirectory", nowhere, "tallyclear", "", "2026-03-05 10:00:00", 1, ""});
  Board fourFields;
  fourFields.files["STATCFG.ZOV"] = dosLines({"Harbor", "x", "0", "STATS.DAT"});
  fourFields.files["STATS.DAT"] = stats;
  cases.push_back(
      {"TallyclearFourFields", fourFields, "tallyclear", "", "2026-03-05 10:00:00", 1, ""});

  Board viewed = exampleBoard();
  viewed.files["B.BBS"] = testing_support::readDataFile("bulletinview/sample.bbs");
  viewed.files["README.TXT"] = "just text\r\nand @ sign\r\n";
  viewed.directories = {"SUB"};
  viewed.files["SUB/x"] = "";
  const std::string date = "2026-03-12 10:00:00";
  cases.push_back(
      {"ViewerPlain", viewed, "bulletinview", "--bbs 'Harbor Lights' B.BBS", date, 0, ""});
  cases.push_back({"ViewerColours", viewed, "bulletinview", "--color=always B.BBS", date, 0, ""});
  cases.push_back(
      {"ViewerHtml", viewed, "bulletinview", "--html --date 03-12-2026 B.BBS", date, 0, ""});
  cases.push_back({"ViewerNoCodes", viewed, "bulletinview", "README.TXT", date, 0, ""});
  cases.push_back({"ViewerMissingFile", viewed, "bulletinview", "NOPE.BBS", date, 1, ""});
  cases.push_back({"ViewerDirectory", viewed, "bulletinview", "SUB", date, 1, ""});
  cases.push_back({"ViewerBadOption", viewed, "bulletinview", "--bogus B.BBS", date, 2, ""});
  cases.push_back({"ViewerHelp", viewed, "bulletinview", "--help", date, 0, ""});

  // Without FILE the viewer shows the bulletin of the configuration's field
  // 5, found by the DOS-path rules.
  Board configured = viewed;
  configured.files["STATCFG.ZOV"] =
      configFile("Harbor", "STATS.DAT", "sub\\bulletin.bbs", "D", "ACTIVITY.LOG");
  configured.files["SUB/BULLETIN.BBS"] = viewed.files["B.BBS"];
  cases.push_back({"ViewerConfiguredBulletin", configured, "bulletinview", "", date, 0, ""});
  cases.push_back({"ViewerConfiguredBulletinAsHtml", configured, "bulletinview",
                   "--html --date 03-12-2026", date, 0, ""});
  Board unconfigured = viewed;
  unconfigured.files.erase("STATCFG.ZOV");
  cases.push_back({"ViewerWithoutConfiguration", unconfigured, "bulletinview", "", date, 1, ""});
  cases.push_back({"ViewerOutputPage", viewed, "bulletinview",
                   "--html --date 03-12-2026 --output PAGE.HTM B.BBS", date, 0, ""});
  Board published = configured;
  published.files["SUB/PAGE.HTM"] = "the old page\n";
  cases.push_back({"ViewerOutputReplacesThePage", published, "bulletinview",
                   "--output SUB/PAGE.HTM --html --date 03-12-2026", date, 0, ""});
  cases.push_back({"ViewerOutputNowhere", viewed, "bulletinview", "--output NODIR/PAGE.HTM B.BBS",
                   date, 1, ""});

  // The example board's figures, with the statistics file's time as the
  // Linux goldens have it: 2026-03-12T10:30:00Z, not the 1st.
  Board figured = exampleBoard();
  figured.modified["STATS.DAT"] = 1773311400;
  const std::string figuredOn = "2026-03-12 12:00:00";
  for (std::string format : {"table", "json", "csv", "prometheus", "html"}) {
    std::string name = "Tallystats" + format;
    name[10] = static_cast<char>(name[10] - 'a' + 'A');
    ProgramCase c{name, figured, "tallystats", "--format=" + format, figuredOn, 0, ""};
    c.goldenOutput = "tallystats/example." + format;
    cases.push_back(c);
  }
  cases.push_back({"TallystatsOutputFile", figured, "tallystats",
                   "--format=prometheus --output logtally-harbor.prom", figuredOn, 0, ""});
  cases.push_back({"TallystatsStatisticsFileAlone", figured, "tallystats",
                   "--stats STATS.DAT --board Harbor --format=json", figuredOn, 0, ""});
  Board figuredShort = shortStats;
  figuredShort.modified["STATS.DAT"] = 1773311400;
  cases.push_back(
      {"TallystatsSixtyNineLines", figuredShort, "tallystats", "--format=csv", figuredOn, 1, ""});
  figuredShort.files["OLD.CSV"] = "the old figures\n";
  cases.push_back({"TallystatsOutputLeftAsItWas", figuredShort, "tallystats",
                   "--format=csv --output OLD.CSV", figuredOn, 1, ""});
  cases.push_back({"TallystatsBadFormat", figured, "tallystats", "--format=xml", figuredOn, 2, ""});

  // A board with a history whose last row is November's: the first run of
  // December closes the month on the 3rd, and tallystats reads it all back.
  Board kept = drops;
  kept.files["STATCFG.ZOV"] =
      configFile("Harbor", "stats.dat", "bulletin.bbs", "D", "SUB\\activity.log");
  board::HistoryRow november;
  november.date = "11-28-2026";
  november.time = "2026-11-28T10:00:00+00:00";
  november.event = "run";
  november.saveMode = "D";
  november.figures.monthCount[11] = 3;
  november.figures.yearToDateCount[11] = 13;
  november.loadedDigest = board::statsDigest(zeroStats());
  november.savedDigest = board::statsDigest(stats);
  const std::string header = board::historyHeader();
  kept.files["STATS.CSV"] =
      header + board::historyRowText(november, board::readHistory(header, "").columns);
  ProgramCase closing{
      "LogtallyWithAHistoryClosesTheMonth", kept, "logtally", "", "2026-12-03 10:00:00", 0, ""};
  closing.clockStopped = true;
  cases.push_back(closing);
  for (const char* arguments :
       {"--history --format=csv", "--history --format=json", "--history",
        "--calls-per-day --format=json --since 2026-11-01", "--format=prometheus"}) {
    std::string name = std::string("TallystatsHistory") + std::to_string(cases.size());
    cases.push_back({name, kept, "tallystats", arguments, "2026-12-03 10:00:00", 0, ""});
  }
  Board notOurs = drops;
  notOurs.files["STATS.CSV"] = "calls,notes\r\n";
  cases.push_back({"LogtallyLeavesAFileThatIsNoHistory", notOurs, "logtally", "",
                   "2026-12-03 10:00:00", 0, ""});
  return cases;
}

class WindowsProgramsUnderWine : public ::testing::TestWithParam<ProgramCase> {
 protected:
  void SetUp() override {
    std::string missing = missingForWine();
    if (!missing.empty()) GTEST_SKIP() << missing;
  }
};

TEST_P(WindowsProgramsUnderWine, DoAsTheLinuxBuildDoes) {
  const ProgramCase& c = GetParam();
  ScratchDirectory dir;
  std::string linuxCopy = dir.pathOf("linux"), windowsCopy = dir.pathOf("windows");
  makeBoard(c.board, linuxCopy);
  makeBoard(c.board, windowsCopy);
  std::string linuxProgram = c.program == "logtally"     ? LOGTALLY_BINARY
                             : c.program == "tallyclear" ? TALLYCLEAR_BINARY
                             : c.program == "tallystats" ? TALLYSTATS_BINARY
                                                         : BULLETINVIEW_BINARY;
  // faketime moves the clock only: the files keep the times they have.
  std::string faketime =
      std::string("NO_FAKE_STAT=1 ") +
      (c.clockStopped ? "FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f " : "faketime ") +
      shellQuoted(c.date) + " ";
  std::string arguments = c.arguments.empty() ? "" : " " + c.arguments;
  Outcome onLinux = runOn(linuxCopy, faketime + shellQuoted(linuxProgram) + arguments);
  Outcome onWindows =
      runOn(windowsCopy, faketime + "wine " + shellQuoted(windowsProgram(c.program)) + arguments);

  EXPECT_EQ(onLinux.status, c.status) << onLinux.out << onLinux.err;
  EXPECT_EQ(onWindows.status, onLinux.status) << onWindows.out << onWindows.err;
  EXPECT_EQ(onWindows.out, onLinux.out);
  EXPECT_EQ(onWindows.err, onLinux.err);
  std::vector<std::string> linuxNames, windowsNames;
  for (const auto& [name, bytes] : onLinux.files) linuxNames.push_back(name);
  for (const auto& [name, bytes] : onWindows.files) windowsNames.push_back(name);
  ASSERT_EQ(windowsNames, linuxNames);
  for (const auto& [name, bytes] : onLinux.files) {
    EXPECT_TRUE(onWindows.files[name] == bytes) << name << " differs";
  }
  if (!c.goldenBulletin.empty()) {
    EXPECT_TRUE(onWindows.files["BULLETIN.BBS"] == testing_support::readDataFile(c.goldenBulletin))
        << c.goldenBulletin;
  }
  if (!c.goldenOutput.empty()) {
    EXPECT_TRUE(onWindows.out == testing_support::readDataFile(c.goldenOutput)) << c.goldenOutput;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsProgramsUnderWine, ::testing::ValuesIn(programCases()),
                         [](const auto& info) { return info.param.name; });

// An interrupted run ends with the status of a program stopped by Ctrl-C,
// STATUS_CONTROL_C_EXIT, of which a Unix exit status keeps the low byte.
constexpr int kControlCExitStatus = 0xC000013A & 0xFF;

struct InterruptedCase {
  const char* name;
  const char* program;
  const char* temporaryStem;  // of the temporary the run blocks in
  int write;                  // the write to it that blocks
  bool newBulletin;           // written in full before the interruption
};

void PrintTo(const InterruptedCase& c, std::ostream* out) { *out << c.name; }

class InterruptedUnderWine : public ::testing::TestWithParam<InterruptedCase> {
 protected:
  void SetUp() override {
    std::string missing = missingForWine();
    if (!missing.empty()) GTEST_SKIP() << missing;
  }
};

// Starts the helper in directory with its standard error on a pipe, and
// reads the line in which it names the temporary it blocks in. Returns the
// process, or -1 when it ended first; line empty then.
pid_t startBlockedRun(const std::string& directory, const InterruptedCase& c, std::string& line) {
  int report[2];
  if (::pipe(report) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    ::dup2(report[1], STDERR_FILENO);
    int none = ::open("/dev/null", O_RDWR);
    ::dup2(none, STDIN_FILENO);
    ::dup2(none, STDOUT_FILENO);
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    std::string helper = windowsProgram("interrupted_run");
    std::string nth = std::to_string(c.write);
    ::execlp("wine", "wine", helper.c_str(), c.program, c.temporaryStem, nth.c_str(),
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(report[1]);
  // The wait has a limit only so that a run that never gets there cannot
  // hold up the suite for good.
  pollfd watch{report[0], POLLIN, 0};
  char c1;
  while (line.find('\n') == std::string::npos && ::poll(&watch, 1, 60'000) == 1 &&
         ::read(report[0], &c1, 1) == 1) {
    line += c1;
  }
  ::close(report[0]);
  if (line.find('\n') == std::string::npos) line.clear();
  return pid;
}

TEST_P(InterruptedUnderWine, RemovesItsTemporaryKeepsOldFiles) {
  const InterruptedCase& c = GetParam();
  ScratchDirectory dir;
  Board board;
  board.files["STATCFG.ZOV"] =
      configFile("Harbor", "STATS.DAT", "BULLETIN.BBS", "D", "ACTIVITY.LOG");
  std::string oldStats = zeroStats();
  oldStats.replace(10 * 19, 19, statsLine(3, 0));  // slot 11
  board.files["STATS.DAT"] = oldStats;
  board.files["BULLETIN.BBS"] = "old bulletin\r\n";
  board.files["ACTIVITY.LOG"] = dosLines({"14 [1] - DROP"});
  std::string copy = dir.pathOf("board");
  makeBoard(board, copy);

  std::string line;
  pid_t pid = startBlockedRun(copy, c, line);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(line.rfind(c.temporaryStem, 0), 0u) << "the run named " << line;
  if (!line.empty()) ::kill(pid, SIGINT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_FALSE(line.empty()) << "the run never reached the write";

  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kControlCExitStatus) << status;
  std::map<std::string, std::string> after = filesOf(copy);
  std::vector<std::string> names;
  for (const auto& [name, bytes] : after) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{".STATS.DAT.logtally.lock", "ACTIVITY.LOG",
                                             "BULLETIN.BBS", "STATCFG.ZOV", "STATS.DAT"}))
      << "a temporary was left behind";
  EXPECT_EQ(after["STATS.DAT"], oldStats);
  EXPECT_EQ(after["BULLETIN.BBS"] != "old bulletin\r\n", c.newBulletin);
}

INSTANTIATE_TEST_SUITE_P(Cases, InterruptedUnderWine,
                         ::testing::Values(InterruptedCase{"LogtallyBulletin", "logtally",
                                                           ".BULLETIN.BBS.logtally-", 1, false},
                                           InterruptedCase{"LogtallyStatistics", "logtally",
                                                           ".STATS.DAT.logtally-", 1, true},
                                           InterruptedCase{"TallyclearFile", "tallyclear",
                                                           ".STATS.DAT.logtally-", 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// ---------------------------------------------------------------------------
// The board lock and the leftover cleanup under Wine, where the same board
// is reached as Z:\…\board, through a linked folder and as a drive letter
// mapped to it in the test's own Wine prefix, and where a Linux run shares
// the board.

constexpr const char* kRunDate = "2026-03-05 10:00:00";
constexpr const char* kWaitText = "Waiting for another run";

// A log long enough that two runs started together are at it together.
std::string longLog() {
  std::string log;
  for (int i = 0; i < 200'000; ++i) log += "14 [1] - Wed 9600 bps DROP\r\n";
  return log;
}

// The Windows path of a Linux one, through drive Z:.
std::string onDriveZ(const std::string& path) {
  std::string windows = "Z:" + path;
  for (char& c : windows) c = c == '/' ? '\\' : c;
  return windows;
}

// A drive letter of the Wine prefix mapped to a directory, for the object's life.
class MappedDrive {
 public:
  explicit MappedDrive(const std::string& target) {
    const char* prefix = std::getenv("WINEPREFIX");
    if (prefix == nullptr || *prefix == 0) return;
    for (char letter = 'd'; letter <= 'y'; ++letter) {
      std::string link = std::string(prefix) + "/dosdevices/" + letter + ":";
      struct stat info;
      if (::lstat(link.c_str(), &info) == 0) continue;
      if (::symlink(target.c_str(), link.c_str()) != 0) return;
      link_ = link;
      letter_ = static_cast<char>(letter - 'a' + 'A');
      return;
    }
  }
  ~MappedDrive() {
    if (!link_.empty()) ::unlink(link_.c_str());
  }
  MappedDrive(const MappedDrive&) = delete;
  MappedDrive& operator=(const MappedDrive&) = delete;
  // "D:", or empty where none could be mapped.
  std::string drive() const { return link_.empty() ? "" : std::string(1, letter_) + ":"; }

 private:
  std::string link_;
  char letter_ = 0;
};

// Starts a program in directory, with faketime, its standard output into
// out and its standard error into err. Returns the process.
pid_t startIn(const std::string& directory, const std::vector<std::string>& command,
              const std::string& out) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int none = ::open("/dev/null", O_RDONLY);
    int to = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open((out + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(none, STDIN_FILENO);
    ::dup2(to, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    std::vector<const char*> arguments = {"faketime", kRunDate};
    for (const std::string& word : command) arguments.push_back(word.c_str());
    arguments.push_back(nullptr);
    ::execvp("faketime", const_cast<char* const*>(arguments.data()));
    ::_exit(127);
  }
  return pid;
}

int exitStatus(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string contentOf(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::string bytes;
  char buffer[4096];
  for (std::size_t n; f != nullptr && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
    bytes.append(buffer, n);
  if (f != nullptr) std::fclose(f);
  return bytes;
}

// Waits until the file holds text; false after limit seconds.
bool waitForText(const std::string& path, const std::string& text, int limit = 60) {
  for (int tenth = 0; tenth < limit * 10; ++tenth) {
    if (contentOf(path).find(text) != std::string::npos) return true;
    ::usleep(100'000);
  }
  return false;
}

// A board in dir/board, with dir/link a linked folder to it, and a launch
// folder for each way to the board whose STATCFG.ZOV names the board's
// files that way.
struct SharedBoard {
  std::string board;
  std::map<std::string, std::string> launchers;  // by the way's name
};

SharedBoard makeSharedBoard(const ScratchDirectory& dir, const std::string& drive) {
  SharedBoard shared;
  shared.board = dir.pathOf("board");
  Board board;
  board.files["STATCFG.ZOV"] =
      configFile("Harbor", "STATS.DAT", "BULLETIN.BBS", "D", "ACTIVITY.LOG");
  board.files["STATS.DAT"] = zeroStats();
  board.files["BULLETIN.BBS"] = "old bulletin\r\n";
  board.files["ACTIVITY.LOG"] = longLog();
  makeBoard(board, shared.board);
  std::filesystem::create_directory_symlink(shared.board, dir.pathOf("link"));
  std::map<std::string, std::string> ways = {{"Z", onDriveZ(shared.board) + "\\"},
                                             {"Link", onDriveZ(dir.pathOf("link")) + "\\"}};
  if (!drive.empty()) ways["Drive"] = drive + "\\";
  for (const auto& [name, way] : ways) {
    Board launcher;
    launcher.files["STATCFG.ZOV"] =
        configFile("Harbor", way + "stats.dat", way + "BULLETIN.BBS", "D", way + "ACTIVITY.LOG");
    std::string folder = dir.pathOf("from" + name);
    makeBoard(launcher, folder);
    shared.launchers[name] = folder;
  }
  return shared;
}

class BoardLockUnderWine : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string missing = missingForWine();
    if (!missing.empty()) GTEST_SKIP() << missing;
  }
};

// Each way to the board meets the lock of every other: a run held up at its
// bulletin through one way keeps a run through another waiting until it is
// stopped. Then two runs started together through two ways give what two
// runs one after the other give.
TEST_F(BoardLockUnderWine, EveryWayToTheBoardIsOneLock) {
  ScratchDirectory dir;
  MappedDrive drive(dir.pathOf("board"));
  if (drive.drive().empty()) GTEST_SKIP() << "no drive letter of WINEPREFIX could be mapped";
  SharedBoard shared = makeSharedBoard(dir, drive.drive());
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"Z", "Link"}, {"Link", "Drive"}, {"Drive", "Z"}};

  // One run, for what a run adds.
  std::string out = dir.pathOf("run.out");
  ASSERT_EQ(exitStatus(startIn(shared.launchers["Z"], {"wine", windowsProgram("logtally")}, out)),
            0)
      << contentOf(out) << contentOf(out + ".err");
  std::string once = contentOf(shared.board + "/STATS.DAT");
  ASSERT_NE(once, zeroStats());
  ASSERT_EQ(exitStatus(startIn(shared.launchers["Z"], {"wine", windowsProgram("logtally")}, out)),
            0);
  std::string twice = contentOf(shared.board + "/STATS.DAT");
  ASSERT_NE(twice, once);

  for (const auto& [holder, waiter] : pairs) {
    SCOPED_TRACE(holder + " holds, " + waiter + " waits");
    std::filesystem::copy_file(shared.board + "/STATS.DAT", dir.pathOf("before"),
                               std::filesystem::copy_options::overwrite_existing);
    InterruptedCase blocked{"", "logtally", ".BULLETIN.BBS.logtally-", 1, false};
    std::string line;
    pid_t holding = startBlockedRun(shared.launchers[holder], blocked, line);
    ASSERT_GT(holding, 0);
    ASSERT_FALSE(line.empty()) << "the holding run never reached its bulletin";
    std::string waitOut = dir.pathOf("waiter.out");
    pid_t waiting =
        startIn(shared.launchers[waiter], {"wine", windowsProgram("logtally")}, waitOut);
    bool waited = waitForText(waitOut, kWaitText);
    ::kill(holding, SIGINT);
    exitStatus(holding);
    EXPECT_TRUE(waited) << contentOf(waitOut);
    EXPECT_EQ(exitStatus(waiting), 0) << contentOf(waitOut) << contentOf(waitOut + ".err");
    // The held run was stopped before it saved: one run's counts more.
    std::filesystem::copy_file(dir.pathOf("before"), shared.board + "/STATS.DAT",
                               std::filesystem::copy_options::overwrite_existing);
  }

  for (const auto& [first, second] : pairs) {
    SCOPED_TRACE(first + " and " + second + " together");
    std::ofstream(shared.board + "/STATS.DAT", std::ios::binary) << zeroStats();
    pid_t one = startIn(shared.launchers[first], {"wine", windowsProgram("logtally")},
                        dir.pathOf("one.out"));
    pid_t other = startIn(shared.launchers[second], {"wine", windowsProgram("logtally")},
                          dir.pathOf("other.out"));
    EXPECT_EQ(exitStatus(one), 0) << contentOf(dir.pathOf("one.out"));
    EXPECT_EQ(exitStatus(other), 0) << contentOf(dir.pathOf("other.out"));
    EXPECT_TRUE(contentOf(shared.board + "/STATS.DAT") == twice) << "not two runs in a row";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(shared.board))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".STATS.DAT.logtally.lock", "ACTIVITY.LOG",
                                               "BULLETIN.BBS", "STATCFG.ZOV", "STATS.DAT"}));
  }
}

// A Linux process's lock of the lock file's byte 0 (an open-file-description
// lock, as the Linux build takes it) keeps a Wine run waiting until it lets go.
TEST_F(BoardLockUnderWine, ALinuxLockKeepsAWineRunWaiting) {
  ScratchDirectory dir;
  SharedBoard shared = makeSharedBoard(dir, "");
  // Not inherited by the run, which would then hold it too.
  int lock = ::open((shared.board + "/.STATS.DAT.logtally.lock").c_str(),
                    O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  struct flock byte = {};
  byte.l_type = F_WRLCK;
  byte.l_whence = SEEK_SET;
  byte.l_start = 0;
  byte.l_len = 1;
  ASSERT_EQ(::fcntl(lock, F_OFD_SETLK, &byte), 0);
  std::string out = dir.pathOf("run.out");
  pid_t run = startIn(shared.board, {"wine", windowsProgram("logtally")}, out);
  bool waited = waitForText(out, kWaitText);
  std::string statsWhileWaiting = contentOf(shared.board + "/STATS.DAT");
  ::close(lock);
  EXPECT_TRUE(waited) << contentOf(out);
  EXPECT_EQ(statsWhileWaiting, zeroStats());
  EXPECT_EQ(exitStatus(run), 0) << contentOf(out) << contentOf(out + ".err");
  EXPECT_NE(contentOf(shared.board + "/STATS.DAT"), zeroStats());
}

// A Wine run's lock keeps a Linux run of the Linux build on the same board
// waiting until the Wine run is stopped.
TEST_F(BoardLockUnderWine, AWineRunKeepsALinuxRunWaiting) {
  ScratchDirectory dir;
  SharedBoard shared = makeSharedBoard(dir, "");
  InterruptedCase blocked{"", "logtally", ".BULLETIN.BBS.logtally-", 1, false};
  std::string line;
  pid_t holding = startBlockedRun(shared.board, blocked, line);
  ASSERT_GT(holding, 0);
  ASSERT_FALSE(line.empty()) << "the Wine run never reached its bulletin";
  std::string out = dir.pathOf("run.out");
  pid_t run = startIn(shared.board, {LOGTALLY_BINARY}, out);
  bool waited = waitForText(out, kWaitText);
  std::string statsWhileWaiting = contentOf(shared.board + "/STATS.DAT");
  ::kill(holding, SIGINT);
  exitStatus(holding);
  EXPECT_TRUE(waited) << contentOf(out);
  EXPECT_EQ(statsWhileWaiting, zeroStats());
  EXPECT_EQ(exitStatus(run), 0) << contentOf(out) << contentOf(out + ".err");
  EXPECT_NE(contentOf(shared.board + "/STATS.DAT"), zeroStats());
}

// Wine shows a symbolic link as a plain file and deletes through it to its
// target, so under Wine the cleanup removes nothing: a link planted under a
// temporary's name, its target outside the board and a plain leftover all stay.
TEST_F(BoardLockUnderWine, APlantedLinksTargetSurvivesTheCleanup) {
  ScratchDirectory dir;
  SharedBoard shared = makeSharedBoard(dir, "");
  std::filesystem::create_directory(dir.pathOf("outside"));
  const std::map<std::string, std::string> planted = {
      {".STATS.DAT.logtally-AAAAAA", "PRECIOUS.DAT"},
      {".BULLETIN.BBS.logtally-BBBBBB", "OTHER.DAT"}};
  for (const auto& [link, target] : planted) {
    std::ofstream(dir.pathOf("outside/" + target), std::ios::binary) << "keep me\r\n";
    std::filesystem::create_symlink(dir.pathOf("outside/" + target), shared.board + "/" + link);
  }
  std::ofstream(shared.board + "/.STATS.DAT.logtally-CCCCCC", std::ios::binary) << "left\r\n";
  std::string out = dir.pathOf("run.out");
  ASSERT_EQ(exitStatus(startIn(shared.board, {"wine", windowsProgram("logtally")}, out)), 0)
      << contentOf(out) << contentOf(out + ".err");
  EXPECT_NE(contentOf(shared.board + "/STATS.DAT"), zeroStats());
  for (const auto& [link, target] : planted) {
    EXPECT_EQ(contentOf(dir.pathOf("outside/" + target)), "keep me\r\n") << target;
    EXPECT_TRUE(std::filesystem::is_symlink(shared.board + "/" + link)) << link;
  }
  EXPECT_EQ(contentOf(shared.board + "/.STATS.DAT.logtally-CCCCCC"), "left\r\n");
}
