// What the steps after a run make of systemd's environment: the commands
// that publish the outputs the unit names (one row for each setting that
// counts), and the line of the done marker for each way a run can end.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "service/publish.h"
#include "service/run_outcome.h"
#include "tests/support/test_support.h"

namespace {

using Variables = std::map<std::string, std::string>;

// Stands in for the process environment. An unset name gives nullptr and a name set to nothing
// gives "", so the cases can tell the two apart. The lambda holds its own copy of the map and its
// pointers point into that copy, so they last no longer than the lambda.
service::Environment environmentOf(const Variables& variables) {
  return [variables](const char* name) -> const char* {
    auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  };
}

// Puts each argument in its own brackets, which keeps the argument borders visible: [--bbs]
// [Quayside Node] is two arguments, where a plain join would look like three.
std::vector<std::string> commandLines(const Variables& variables) {
  std::vector<std::string> lines;
  for (const service::Command& command :
       service::publishCommands("/usr/bin", environmentOf(variables))) {
    std::string line = command.program;
    for (const std::string& argument : command.arguments) line += " [" + argument + "]";
    lines.push_back(line);
  }
  return lines;
}

struct PublishCase {
  const char* name;
  Variables variables;
  // Compared as a whole vector, so a missing, extra or reordered command fails the case. An empty
  // list means that nothing is to be published.
  std::vector<std::string> lines;
};

class PublishedOutputs : public testing::TestWithParam<PublishCase> {};

TEST_P(PublishedOutputs, RunTheProgramsThatTheSettingsName) {
  EXPECT_EQ(commandLines(GetParam().variables), GetParam().lines);
}

// LOGTALLY_BBS alone starts no program. It only adds a name to the others, as --bbs for
// bulletinview and as --board for tallystats. In AllNamedInOrder the page comes before the charts
// although the row names them the other way round, since settings are looked up by name and their
// order in the row is lost in the map.
INSTANTIATE_TEST_SUITE_P(
    Cases, PublishedOutputs,
    testing::Values(
        PublishCase{"Nothing", {{"LOGTALLY_BBS", "Quay"}}, {}},
        PublishCase{"EmptySettings",
                    {{"LOGTALLY_HTML", ""}, {"LOGTALLY_DASHBOARD", ""}, {"LOGTALLY_METRICS", ""}},
                    {}},
        PublishCase{"Page",
                    {{"LOGTALLY_HTML", "/var/www/b.html"}},
                    {"/usr/bin/bulletinview [--html] [--output] [/var/www/b.html]"}},
        PublishCase{"PageNamed",
                    {{"LOGTALLY_HTML", "/var/www/b.html"}, {"LOGTALLY_BBS", "Quayside Node"}},
                    {"/usr/bin/bulletinview [--html] [--bbs] [Quayside Node] [--output] "
                     "[/var/www/b.html]"}},
        // The figures follow every run: the end step writes them.
        PublishCase{"FiguresAreNotPublished", {{"LOGTALLY_METRICS", "/var/lib/f.prom"}}, {}},
        PublishCase{"PageWithFigures",
                    {{"LOGTALLY_METRICS", "/var/lib/f.prom"}, {"LOGTALLY_HTML", "/b.html"}},
                    {"/usr/bin/bulletinview [--html] [--output] [/b.html]"}},
        PublishCase{"Charts",
                    {{"LOGTALLY_DASHBOARD", "/var/www/figures.html"}},
                    {"/usr/bin/tallystats [--format=html] [--output] [/var/www/figures.html]"}},
        PublishCase{"AllNamedInOrder",
                    {{"LOGTALLY_METRICS", "/f.prom"},
                     {"LOGTALLY_DASHBOARD", "/c.html"},
                     {"LOGTALLY_HTML", "/b.html"},
                     {"LOGTALLY_BBS", "Quay"}},
                    {"/usr/bin/bulletinview [--html] [--bbs] [Quay] [--output] [/b.html]",
                     "/usr/bin/tallystats [--format=html] [--board] [Quay] [--output] [/c.html]"}}),
    [](const testing::TestParamInfo<PublishCase>& info) { return std::string(info.param.name); });

// After every run the end step writes the figures with how the run ended.
TEST(MetricsCommand, SaysHowTheRunEndedWhereTheUnitNamesAFile) {
  struct Case {
    Variables variables;
    bool complete;
    const char* line;  // empty: no command
  };
  // The first two rows differ only in complete, which must change nothing but --last-run. The last
  // two show that an empty LOGTALLY_METRICS counts as an unset one, whichever way the run ended.
  const Case cases[] = {
      {{{"LOGTALLY_METRICS", "/var/lib/f.prom"}},
       true,
       "/usr/bin/tallystats [--format=prometheus] [--last-run=complete] [--output] "
       "[/var/lib/f.prom]"},
      {{{"LOGTALLY_METRICS", "/var/lib/f.prom"}},
       false,
       "/usr/bin/tallystats [--format=prometheus] [--last-run=failed] [--output] "
       "[/var/lib/f.prom]"},
      {{{"LOGTALLY_METRICS", ""}}, false, ""},
      {{{"LOGTALLY_HTML", "/b.html"}}, true, ""},
  };
  for (const Case& c : cases) {
    std::optional<service::Command> command =
        service::metricsCommand("/usr/bin", environmentOf(c.variables), c.complete);
    // Stays empty when no command comes back, which is what the rows with an empty line expect.
    std::string line;
    if (command) {
      line = command->program;
      for (const std::string& argument : command->arguments) line += " [" + argument + "]";
    }
    EXPECT_EQ(line, c.line);
  }
}

// The shell commands write to relative names and the listing looks in scratch, so the test relies
// on scratch being the working directory while they run.
TEST(PublishCommands, StopAtTheFirstThatFails) {
  testing_support::ScratchDirectory scratch;
  std::string reason;
  std::vector<service::Command> commands = {
      {"/bin/sh", {"-c", "echo one >first"}},
      {"/bin/sh", {"-c", "exit 3"}},
      {"/bin/sh", {"-c", "echo three >third"}},
  };
  EXPECT_FALSE(service::runCommands(commands, reason));
  // The reason joins program and arguments with single spaces and no quotes, then adds the exit
  // status.
  EXPECT_EQ(reason, "/bin/sh -c exit 3: exit status 3");
  // What the first command wrote stays after the failure, and the third command never ran.
  EXPECT_EQ(scratch.listing(), "first\n");
  // Leaves out the failing command, so both remaining ones run. The first writes its file anew,
  // and only third is added to the listing.
  EXPECT_TRUE(service::runCommands({commands[0], commands[2]}, reason));
  EXPECT_EQ(scratch.listing(), "first\nthird\n");
  // A program that cannot be started is reported like one that ran and exited with 127, the status
  // a shell gives for a command not found. With no arguments the reason holds the program alone.
  EXPECT_FALSE(service::runCommands({{"/nonexistent/program", {}}}, reason));
  EXPECT_EQ(reason, "/nonexistent/program: exit status 127");
}

struct OutcomeCase {
  const char* name;
  Variables variables;
  bool complete;
  // The marker's text without a line end.
  const char* marker;
};

class RunOutcomes : public testing::TestWithParam<OutcomeCase> {};

TEST_P(RunOutcomes, GiveTheMarkersLine) {
  service::RunOutcome outcome = service::runOutcome(environmentOf(GetParam().variables));
  EXPECT_EQ(outcome.complete, GetParam().complete);
  EXPECT_EQ(outcome.marker, GetParam().marker);
}

// A run that exited gives its number, as in FAILED 1. One that was killed or dumped gives the
// signal, with SIG put before systemd's short name: TERM becomes FAILED SIGTERM. TimedOut shows
// that the signal is preferred to the service result, which is used only when there is no exit
// code, as in StepFailed. With none of the variables set the run counts as failed, never as
// complete.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunOutcomes,
    testing::Values(
        OutcomeCase{"Complete",
                    {{"SERVICE_RESULT", "success"}, {"EXIT_CODE", "exited"}, {"EXIT_STATUS", "0"}},
                    true,
                    "OK 0"},
        OutcomeCase{
            "LogtallyFailed",
            {{"SERVICE_RESULT", "exit-code"}, {"EXIT_CODE", "exited"}, {"EXIT_STATUS", "1"}},
            false,
            "FAILED 1"},
        OutcomeCase{
            "Stopped",
            {{"SERVICE_RESULT", "signal"}, {"EXIT_CODE", "killed"}, {"EXIT_STATUS", "TERM"}},
            false,
            "FAILED SIGTERM"},
        OutcomeCase{
            "Dumped",
            {{"SERVICE_RESULT", "core-dump"}, {"EXIT_CODE", "dumped"}, {"EXIT_STATUS", "SEGV"}},
            false,
            "FAILED SIGSEGV"},
        // A step around the run failed or refused: no main process.
        OutcomeCase{"StepFailed", {{"SERVICE_RESULT", "exit-code"}}, false, "FAILED exit-code"},
        OutcomeCase{
            "TimedOut",
            {{"SERVICE_RESULT", "timeout"}, {"EXIT_CODE", "killed"}, {"EXIT_STATUS", "TERM"}},
            false,
            "FAILED SIGTERM"},
        OutcomeCase{"NothingSaid", {}, false, "FAILED unknown"}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

}  // namespace
