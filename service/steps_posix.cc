#include "service/steps.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/echoed_text.h"
#include "platform/viewer_host.h"
#include "service/account.h"
#include "service/board_names.h"
#include "service/markers.h"
#include "service/publish.h"
#include "service/request.h"
#include "service/run_outcome.h"

namespace service {
namespace {

constexpr std::array<std::pair<std::string_view, Step>, 4> kSteps = {{
    {"begin", Step::Begin},
    {"run", Step::Run},
    {"publish", Step::Publish},
    {"end", Step::End},
}};

// What a step knows of its board once it serves it.
struct Board {
  std::string unit;
  std::string path;  // for messages
  int directory = -1;
  StepAccount account;
};

// One line in the journal, masked: the board's path is anyone's choice.
void say(const Board& board, const std::string& text) {
  platform::writeStandardError(platform::maskControls(board.unit + ": " + text) + "\n");
}

std::string workingDirectoryPath() {
  char path[PATH_MAX];
  if (::getcwd(path, sizeof path) == nullptr) return "the working directory";
  return path;
}

// The path unit that starts the service unit.
std::string pathUnitOf(const std::string& unit) {
  constexpr std::string_view kService = ".service";
  if (unit.size() > kService.size() && unit.ends_with(kService))
    return unit.substr(0, unit.size() - kService.size()) + ".path";
  return unit;
}

int begin(const Board& board) {
  for (const std::string& left : removeLeftovers(board.directory))
    say(board, "what a killed step left in " + board.path + " stays: " + left);
  RequestTaking taking = takeRequests(board.directory);
  std::string pathUnit = pathUnitOf(board.unit);
  for (const std::string& untaken : taking.untaken) {
    say(board, "cannot take the request " + board.path + "/" + untaken +
                   ". Nothing can answer it while it stands: " + pathUnit +
                   " fails once it has started the service too often (its trigger limit). "
                   "Remove the request; then, once the limit's interval is over, run "
                   "'systemctl reset-failed " +
                   pathUnit + "' and 'systemctl restart " + pathUnit + "'.");
  }
  for (const std::string& left : taking.leftAside)
    say(board, "a taken request stays aside in " + board.path + ": " + left);

  for (std::string_view marker : {kFailureMarker, kDoneMarker}) {
    std::string reason;
    if (!removeMarker(board.directory, marker, reason)) say(board, board.path + ": " + reason);
  }
  if (!taking.untaken.empty()) return 1;
  if (!board.account.refusal.empty()) {
    say(board, board.account.refusal);
    return 1;
  }
  return 0;
}

int run(const Board& board, const std::string& programs) {
  if (!board.account.refusal.empty()) {
    say(board, board.account.refusal);
    return 1;
  }
  std::string logtally = programs + "/logtally";
  char* argv[] = {logtally.data(), nullptr};
  ::execv(argv[0], argv);
  say(board, "cannot start " + logtally + ": " + std::strerror(errno));
  return 1;
}

int publish(const Board& board, const std::string& programs) {
  if (!board.account.refusal.empty()) {
    say(board, board.account.refusal);
    return 1;
  }
  std::string reason;
  if (runCommands(publishCommands(programs, processEnvironment()), reason)) return 0;
  say(board, "publishing failed: " + reason);
  return 1;
}

// The refusal was said by begin: the end only answers.
int end(const Board& board) {
  // A request made during the run is answered by the run it starts: the
  // board waits for that one's markers, not this one's.
  if (requestWaiting(board.directory)) return 0;
  RunOutcome outcome = runOutcome(processEnvironment());
  std::string line = outcome.marker + "\r\n";
  bool answered = true;
  std::string reason;
  // The failure marker first, so that it stands when the board sees TALLY.END.
  bool failureMarked = outcome.complete
                           ? removeMarker(board.directory, kFailureMarker, reason)
                           : writeMarker(board.directory, kFailureMarker, line, reason);
  if (!failureMarked) {
    say(board, board.path + ": " + reason);
    answered = false;
  }
  if (!writeMarker(board.directory, kDoneMarker, line, reason)) {
    say(board, board.path + ": " + reason);
    answered = false;
  }
  return answered ? 0 : 1;
}

}  // namespace

std::optional<Step> stepNamed(std::string_view name) {
  for (const auto& [stepName, step] : kSteps) {
    if (stepName == name) return step;
  }
  return std::nullopt;
}

int runStep(Step step, const std::string& unit, const std::string& programs) {
  Board board;
  board.unit = unit;
  board.path = workingDirectoryPath();
  // Whose board this is, read without opening the directory: as root
  // without capabilities a step may not be able to read it yet.
  struct stat directory;
  if (::fstatat(AT_FDCWD, "", &directory, AT_EMPTY_PATH) != 0) {
    say(board, "cannot read " + board.path + ": " + std::strerror(errno));
    return 1;
  }
  std::string reason;
  // An account that a drop-in named starts with the steps' capabilities
  // too: given up before anything else.
  if (::geteuid() != 0 && !dropCapabilities(reason)) {
    say(board, "cannot give up the capabilities: " + reason);
    return 1;
  }
  const char* asRoot = std::getenv("LOGTALLY_AS_ROOT");
  board.account =
      chooseAccount(::geteuid(), directory, asRoot != nullptr && std::strcmp(asRoot, "yes") == 0,
                    filesAccount, unit, board.path);
  if (board.account.switches) {
    if (!becomeAccount(board.account.account, reason)) {
      say(board, "cannot become " + board.account.account.name + ", the owner of " + board.path +
                     ": " + reason);
      return 1;
    }
  } else if (!dropCapabilities(reason)) {
    say(board, "cannot give up the capabilities: " + reason);
    return 1;
  }
  board.directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (board.directory < 0) {
    say(board, "cannot open " + board.path + ": " + std::strerror(errno));
    return 1;
  }
  switch (step) {
    case Step::Begin:
      return begin(board);
    case Step::Run:
      return run(board, programs);
    case Step::Publish:
      return publish(board, programs);
    case Step::End:
      return end(board);
  }
  return 1;
}

}  // namespace service
