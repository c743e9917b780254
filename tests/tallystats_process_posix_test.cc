// tallystats as a process on a copy of the example board: the goldens of the
// formats (with the statistics file's time set here), the output read by
// real parsers (Python's json and csv, the Prometheus client's parser),
// awkward floats read back as float32, and a scrape by node_exporter's
// textfile collector started here on 127.0.0.1 and stopped by its PID.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/bulletins.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::copyExampleBoard;
using testing_support::readDataFile;
using testing_support::runApart;
using testing_support::ScratchDirectory;

const std::string kReader = TEST_DATA_DIR "/tallystats/read_figures.py";
// 2026-03-12T10:30:00Z: a day that is not the 1st, so the figures are the
// bulletin copy whatever day the test runs on.
const std::string kStatsTime = "@1773311400";

std::string tallystats(const std::string& arguments) {
  return "TZ=UTC " TALLYSTATS_BINARY " " + arguments;
}

// Why the Python readers cannot run here; empty when they can.
std::string pythonMissing() {
  if (std::system("/usr/bin/python3 -c 'import prometheus_client' >/dev/null 2>&1") != 0)
    return "needs /usr/bin/python3 with python3-prometheus-client";
  return "";
}

std::string boardWithTime(const ScratchDirectory& dir) {
  std::string board = copyExampleBoard(dir);
  std::string touch = "touch -d " + kStatsTime + " '" + board + "/STATS.DAT'";
  EXPECT_EQ(std::system(touch.c_str()), 0);
  return board;
}

TEST(TallystatsProcess, ExampleBoardGivesTheRecordedFormats) {
  ScratchDirectory dir;
  std::string board = boardWithTime(dir);
  for (std::string format : {"table", "json", "csv", "prometheus", "html"}) {
    auto run = runApart(board, tallystats("--format=" + format));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, readDataFile("tallystats/example." + format)) << format;
  }
}

TEST(TallystatsProcess, RealParsersReadTheFormatsAlike) {
  std::string missing = pythonMissing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  ScratchDirectory dir;
  std::string board = boardWithTime(dir);
  for (std::string format : {"json", "csv", "prometheus"}) {
    auto run =
        runApart(board, tallystats("--format=" + format + " --output " + dir.pathOf(format)));
    ASSERT_EQ(run.status, 0) << run.err;
  }
  auto read =
      runApart(board, "/usr/bin/python3 '" + kReader + "' formats '" + dir.pathOf("json") + "' '" +
                          dir.pathOf("csv") + "' '" + dir.pathOf("prometheus") + "' STATS.DAT");
  EXPECT_EQ(read.status, 0) << read.err;
}

TEST(TallystatsProcess, AwkwardFloatsReadBackAsTheFilesValues) {
  std::string missing = pythonMissing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  // Month and year to date of slots 1 to 10, in the statistics file's text.
  const char* values[] = {"0",
                          "-0",
                          ".25",
                          "1.5",
                          ".3833333",
                          "-7",
                          "-.75",
                          "16777216",
                          "9999999",
                          "1E+16",
                          "1.5E+20",
                          "-1E+16",
                          "3.402823E+38",
                          "-3.402823E+38",
                          "1.175494E-38",
                          "1.401298E-45",
                          "-1.401298E-45",
                          "4.5E-44",
                          "123456.7",
                          "2.5E+15"};
  ScratchDirectory dir;
  std::string stats;
  for (int slot = 1; slot <= 70; ++slot) {
    int pair = slot <= 10 ? slot - 1 : -1;
    stats += pair < 0 ? " 0             0 \r\n"
                      : std::string(" ") + values[2 * pair] + "  " + values[2 * pair + 1] + " \r\n";
  }
  dir.write("STATS.DAT", stats);
  for (std::string format : {"json", "csv", "prometheus"}) {
    auto run = runApart(
        dir.path(),
        tallystats("--stats STATS.DAT --board awkward --format=" + format + " --output " + format));
    ASSERT_EQ(run.status, 0) << run.err;
  }
  auto read = runApart(dir.path(),
                       "/usr/bin/python3 '" + kReader + "' formats json csv prometheus STATS.DAT");
  EXPECT_EQ(read.status, 0) << read.err;
}

// A port that was free a moment ago on 127.0.0.1.
int freePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(s);
  return ntohs(address.sin_port);
}

TEST(TallystatsProcess, NodeExporterServesTwoBoards) {
  std::string missing = pythonMissing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  const char* exporter = std::getenv("LOGTALLY_NODE_EXPORTER");
  if (!exporter || ::access(exporter, X_OK) != 0)
    GTEST_SKIP() << "needs node_exporter unpacked (scripts/test downloads it) in "
                    "LOGTALLY_NODE_EXPORTER";
  ScratchDirectory dir;
  std::string board = boardWithTime(dir);
  dir.write("textfiles/.keep", "");
  std::string first = dir.pathOf("textfiles/logtally-harbor.prom");
  std::string second = dir.pathOf("textfiles/logtally-second.prom");
  ASSERT_EQ(runApart(board, tallystats("--format=prometheus --output " + first)).status, 0);
  ASSERT_EQ(runApart(board,
                     tallystats("--format=prometheus --board 'Second \"Node\"' --output " + second))
                .status,
            0);

  std::string port = std::to_string(freePort());
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::string listen = "--web.listen-address=127.0.0.1:" + port;
    std::string directory = "--collector.textfile.directory=" + dir.pathOf("textfiles");
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(exporter, exporter, listen.c_str(), "--collector.disable-defaults",
            "--collector.textfile", directory.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  auto read = runApart(dir.path(), "timeout 30 /usr/bin/python3 '" + kReader +
                                       "' scrape http://127.0.0.1:" + port + "/metrics '" + first +
                                       "' '" + second + "'");
  ::kill(pid, SIGTERM);
  int status;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(read.status, 0) << read.err;
}

// A board with a history run under faketime over a month end and a year
// end, read back by the real parsers after the run on 1 January.
TEST(TallystatsProcess, RealParsersReadTheHistoryAlike) {
#ifdef LOGTALLY_SANITIZED
  GTEST_SKIP() << "faketime does not mix with AddressSanitizer; the library-level tests cover "
                  "the history";
#endif
  std::string missing = pythonMissing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  if (std::system("command -v faketime >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "faketime is not installed (Debian package faketime)";
  ScratchDirectory dir;
  dir.write("STATCFG.ZOV", testing_support::dosLines({"Harbor \"North\"", "spare", "0", "STATS.DAT",
                                                      "BULLETIN.BBS", "D", "ACTIVITY.LOG"}));
  ASSERT_EQ(runApart(dir.path(), TALLYCLEAR_BINARY).status, 0);
  ASSERT_EQ(runApart(dir.path(), tallystats("--start-history")).status, 0);
  long calls = 0;
  const char* when = "";
  for (const char* day : {"2026-11-30", "2026-12-01", "2026-12-01", "2026-12-14", "2027-01-01"}) {
    calls += 3;
    std::string log;
    for (int i = 0; i < 3; ++i) log += "09 ] - Mon 14400 bps Logged: 25\r\n";
    dir.write("ACTIVITY.LOG", log);
    when = day;
    auto run = runApart(dir.path(), std::string("TZ=America/New_York faketime '") + day +
                                        " 08:15:00' " + LOGTALLY_BINARY);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
  }
  const std::string faked = std::string("TZ=America/New_York faketime '") + when + " 09:00:00' ";
  const std::pair<const char*, const char*> outputs[] = {
      {"--history --format=csv", "history.csv"},
      {"--history --format=json", "history.json"},
      {"--calls-per-day --format=csv", "days.csv"},
      {"--calls-per-day --format=json", "days.json"},
      {"--format=prometheus", "board.prom"}};
  for (const auto& [arguments, file] : outputs) {
    auto run = runApart(
        dir.path(), faked + TALLYSTATS_BINARY + " " + arguments + " --output " + dir.pathOf(file));
    ASSERT_EQ(run.status, 0) << arguments << ": " << run.err;
  }
  auto read = runApart(dir.path(), "/usr/bin/python3 '" + kReader + "' history history.csv " +
                                       "history.json days.csv days.json " + std::to_string(calls) +
                                       " board.prom");
  EXPECT_EQ(read.status, 0) << read.err;
}

}  // namespace
