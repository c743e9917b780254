// bulletinview: shows a bulletin file as the BBS host shows it to callers.
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_line.h"
#include "platform/cp437.h"
#include "platform/echoed_text.h"
#include "platform/key_wait.h"
#include "platform/system_date.h"
#include "platform/viewer_host.h"
#include "textio/text_ops.h"
#include "viewer/display_codes.h"
#include "viewer/html_render.h"
#include "viewer/options.h"
#include "viewer/screen_layout.h"
#include "viewer/terminal_render.h"

namespace {

constexpr int kExitFile = 1;
constexpr int kExitInterrupted = 130;

// A bulletin is a few KiB; anything much larger is not one, and reading it
// whole (or /dev/zero) would only use up memory.
constexpr std::size_t kLargestInput = 16 * 1024 * 1024;
// Output is written in blocks of about this size as it is made.
constexpr std::size_t kOutputBlock = 64 * 1024;

// Ends the program with status, from wherever the output is being made.
struct Stop {
  int status;
};

// Errors about errors have nowhere to go. A message names files and echoes
// arguments, whose control characters must not reach the terminal.
void complain(const std::string& message) {
  platform::writeStandardError("bulletinview: " + platform::maskControls(message) + "\n");
}

// Writes out what is pending on standard output. Nobody reading any more (a
// closed pipe, as with "| head") ends the program quietly; any other failure
// (a full disk, an I/O error) is reported, since the output is incomplete.
void flushOutput(std::string& pending) {
  std::string reason;
  switch (platform::writeStandardOutput(pending, reason)) {
    case platform::WriteResult::Written:
      break;
    case platform::WriteResult::NobodyReading:
      throw Stop{0};
    case platform::WriteResult::Failed:
      complain("cannot write the output: " + reason);
      throw Stop{kExitFile};
  }
  pending.clear();
}

void writeOutput(std::string& pending, std::string_view bytes) {
  pending += bytes;
  if (pending.size() >= kOutputBlock) flushOutput(pending);
}

// The wait at a pause, at once and without a pause of its own, for one key
// typed after the prompt showed. Ctrl-C arrives as a key, so that the
// terminal's mode always comes back: the reader wants to stop. The rest of an
// escape sequence (an arrow key) is let arrive and dropped.
constexpr platform::KeyWait kPageKeyWait{.pause = std::chrono::milliseconds(0),
                                         .discardTypedAhead = true,
                                         .interruptKey = platform::InterruptKey::IsAKey,
                                         .settle = std::chrono::milliseconds(50)};

// The screens as terminal text, written as they are laid out; on a terminal
// a screen that ends in a pause waits for a key before the next one shows.
class TerminalOutput final : public viewer::ScreenSink {
 public:
  TerminalOutput(bool colors, bool waits) : colors_(colors), waits_(waits) {}
  void startScreen() override {
    if (!keyBefore_) return;
    flushOutput(pending_);
    if (platform::waitForKey(kPageKeyWait) == platform::kInterruptKeyCode) {
      throw Stop{kExitInterrupted};
    }
  }
  void addRow(const viewer::ScreenRow& row) override {
    viewer::appendTerminalRow(pending_, row, colors_);
    if (pending_.size() >= kOutputBlock) flushOutput(pending_);
  }
  void endScreen(bool endsWithPause) override { keyBefore_ = waits_ && endsWithPause; }
  void finish() { flushOutput(pending_); }

 private:
  bool colors_;
  bool waits_;
  bool keyBefore_ = false;  // the screen before the next one ended in a pause
  std::string pending_;
};

// The screens as one HTML page, written as they are laid out.
class HtmlOutput final : public viewer::ScreenSink {
 public:
  explicit HtmlOutput(std::string_view title) : pending_(viewer::htmlPageStart(title)) {}
  void startScreen() override {
    writeOutput(pending_, viewer::kHtmlScreenStart);
    firstRow_ = true;
  }
  void addRow(const viewer::ScreenRow& row) override {
    if (!firstRow_) pending_ += '\n';
    firstRow_ = false;
    viewer::appendHtmlRow(pending_, row);
    if (pending_.size() >= kOutputBlock) flushOutput(pending_);
  }
  void endScreen(bool) override { writeOutput(pending_, viewer::kHtmlScreenEnd); }
  void finish() {
    pending_ += viewer::kHtmlPageEnd;
    flushOutput(pending_);
  }

 private:
  bool firstRow_ = true;
  std::string pending_;
};

int show(const viewer::Options& options) {
  if (options.help) {
    std::string usage(viewer::kUsage);
    flushOutput(usage);
    return 0;
  }
  if (options.version) {
    std::string version = platform::versionText("bulletinview");
    flushOutput(version);
    return 0;
  }
  std::string bytes, reason;
  switch (platform::readWholeFile(options.file, kLargestInput, bytes, reason)) {
    case platform::ReadResult::Read:
      break;
    case platform::ReadResult::TooLarge:
      complain("cannot read " + options.file + ": larger than 16 MiB; a bulletin is a few KiB");
      return kExitFile;
    case platform::ReadResult::Failed:
      complain("cannot read " + options.file + ": " + reason);
      return kExitFile;
  }
  if (!viewer::holdsDisplayCodes(bytes))
    complain("warning: " + options.file + " holds no display codes; is it a bulletin?");
  viewer::Substitutions substitutions{
      options.date.value_or(textio::dateText(platform::localDate())),
      platform::cp437FromUtf8(options.boardName)};
  if (options.html) {
    HtmlOutput html(options.file);
    viewer::layOutBulletin(bytes, substitutions, html);
    html.finish();
    return 0;
  }
  bool terminal = platform::standardOutputIsTerminal();
  bool colors = options.color == viewer::ColorChoice::Always ||
                (options.color == viewer::ColorChoice::Auto && terminal);
  TerminalOutput text(colors, terminal && platform::standardInputIsTerminal());
  viewer::layOutBulletin(bytes, substitutions, text);
  text.finish();
  return 0;
}

int runViewer(const std::vector<std::string>& arguments) {
  std::vector<std::string_view> args(arguments.begin(), arguments.end());
  viewer::ParsedOptions parsed = viewer::parseOptions(args);
  if (!parsed.options) {
    complain(parsed.error);
    platform::writeStandardError("Try 'bulletinview --help'.\n");
    return platform::kUsageErrorStatus;
  }
  try {
    return show(*parsed.options);
  } catch (const Stop& stop) {
    return stop.status;
  }
}

}  // namespace

int main(int argc, char** argv) {
  return platform::runWithViewerHost(runViewer, platform::viewerArguments(argc, argv));
}
