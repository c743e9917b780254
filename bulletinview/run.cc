#include "bulletinview/run.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/names.h"
#include "bulletinview/display_codes.h"
#include "bulletinview/html_render.h"
#include "bulletinview/options.h"
#include "bulletinview/screen_layout.h"
#include "bulletinview/terminal_render.h"
#include "platform/command_line.h"
#include "platform/cp437.h"
#include "platform/echoed_text.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/key_wait.h"
#include "platform/system_date.h"
#include "platform/viewer_host.h"
#include "textio/config.h"
#include "textio/text_ops.h"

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

// Where the output goes: the standard output, or the save of the --output
// file, which replaces that file only when it is committed.
struct Destination {
  std::unique_ptr<platform::OutputFile> file;
  std::string name;  // of the file, for messages
};

// Writes out what is pending. Nobody reading any more (a closed pipe, as
// with "| head") ends the program quietly; any other failure (a full disk,
// an I/O error) is reported, since the output is incomplete.
void flushOutput(Destination& to, std::string& pending) {
  if (to.file) {
    try {
      to.file->write(pending.data(), pending.size());
    } catch (const platform::Failure& failure) {
      to.file.reset();  // the old file stays, and the temporary goes
      complain("cannot write " + to.name + ": " +
               std::string(platform::messageText(failure.message)));
      throw Stop{kExitFile};
    }
    pending.clear();
    return;
  }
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

void writeOutput(Destination& to, std::string& pending, std::string_view bytes) {
  pending += bytes;
  if (pending.size() >= kOutputBlock) flushOutput(to, pending);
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
class TerminalOutput final : public bulletinview::ScreenSink {
 public:
  TerminalOutput(Destination& to, bool colors, bool waits)
      : to_(to), colors_(colors), waits_(waits) {}
  void startScreen() override {
    if (!keyBefore_) return;
    flushOutput(to_, pending_);
    if (platform::waitForKey(kPageKeyWait) == platform::kInterruptKeyCode) {
      throw Stop{kExitInterrupted};
    }
  }
  void addRow(const bulletinview::ScreenRow& row) override {
    bulletinview::appendTerminalRow(pending_, row, colors_);
    if (pending_.size() >= kOutputBlock) flushOutput(to_, pending_);
  }
  void endScreen(bool endsWithPause) override { keyBefore_ = waits_ && endsWithPause; }
  void finish() { flushOutput(to_, pending_); }

 private:
  Destination& to_;
  bool colors_;
  bool waits_;
  bool keyBefore_ = false;  // the screen before the next one ended in a pause
  std::string pending_;
};

// The screens as one HTML page, written as they are laid out.
class HtmlOutput final : public bulletinview::ScreenSink {
 public:
  HtmlOutput(Destination& to, std::string_view title)
      : to_(to), pending_(bulletinview::htmlPageStart(title)) {}
  void startScreen() override {
    writeOutput(to_, pending_, bulletinview::kHtmlScreenStart);
    firstRow_ = true;
  }
  void addRow(const bulletinview::ScreenRow& row) override {
    if (!firstRow_) pending_ += '\n';
    firstRow_ = false;
    bulletinview::appendHtmlRow(pending_, row);
    if (pending_.size() >= kOutputBlock) flushOutput(to_, pending_);
  }
  void endScreen(bool) override { writeOutput(to_, pending_, bulletinview::kHtmlScreenEnd); }
  void finish() {
    pending_ += bulletinview::kHtmlPageEnd;
    flushOutput(to_, pending_);
  }

 private:
  Destination& to_;
  bool firstRow_ = true;
  std::string pending_;
};

// Standard output, for --help and --version.
void writeText(std::string text) {
  Destination standardOutput;
  flushOutput(standardOutput, text);
}

// The file named on the command line, a host path.
bool readNamedBulletin(platform::SystemCalls& calls, const std::string& file, std::string& bytes) {
  std::string reason;
  switch (platform::readWholeFile(calls, file, kLargestInput, bytes, reason)) {
    case platform::ReadResult::Read:
      return true;
    case platform::ReadResult::TooLarge:
      complain("cannot read " + file + ": larger than 16 MiB; a bulletin is a few KiB");
      return false;
    case platform::ReadResult::Failed:
      complain("cannot read " + file + ": " + reason);
      return false;
  }
  return false;
}

// The bulletin that the board's configuration names, a DOS path found as
// logtally finds it. name is set to that path, for messages, and title to
// the board's title (field 1, UTF-8).
bool readConfiguredBulletin(platform::SystemCalls& calls, std::string& name, std::string& title,
                            std::string& bytes) {
  const std::string config(board::kConfigFileName);
  textio::Config fields;
  try {
    fields = textio::readConfig(calls, config);
  } catch (const platform::Failure& failure) {
    complain("no BULLETIN given, and " + config + " in the current directory cannot be read: " +
             std::string(platform::messageText(failure.message)));
    return false;
  }
  name = fields.bulletinPath;
  title = platform::utf8FromCp437(fields.titleText);
  try {
    std::unique_ptr<platform::InputFile> file = platform::openInputFile(calls, name);
    if (file->size() > kLargestInput) {
      complain("cannot read " + name + " (named in " + config +
               "): larger than 16 MiB; a bulletin is a few KiB");
      return false;
    }
    bytes.resize(static_cast<std::size_t>(file->size()));
    bytes.resize(file->read(bytes.data(), bytes.size()));
  } catch (const platform::Failure& failure) {
    complain("cannot read " + name + " (named in " + config +
             "): " + std::string(platform::messageText(failure.message)));
    return false;
  }
  return true;
}

int show(platform::SystemCalls& calls, const bulletinview::Options& options) {
  if (options.help) {
    writeText(std::string(bulletinview::kUsage));
    return 0;
  }
  if (options.version) {
    writeText(platform::versionText("bulletinview"));
    return 0;
  }
  std::string name = options.file, bytes, boardTitle;
  if (!(name.empty() ? readConfiguredBulletin(calls, name, boardTitle, bytes)
                     : readNamedBulletin(calls, name, bytes)))
    return kExitFile;
  if (!bulletinview::holdsDisplayCodes(bytes))
    complain("warning: " + name + " holds no display codes; is it a bulletin?");
  bulletinview::Substitutions substitutions{
      options.date.value_or(textio::dateText(platform::localDate())),
      platform::cp437FromUtf8(options.boardName)};
  Destination to;
  if (options.output) {
    to.name = *options.output;
    try {
      // No board lock guards the page: only leftovers that no run holds go.
      to.file = platform::createHostOutputFile(calls, to.name, platform::Leftovers::Remove);
    } catch (const platform::Failure& failure) {
      complain("cannot write " + to.name + ": " +
               std::string(platform::messageText(failure.message)));
      return kExitFile;
    }
  }
  if (options.html) {
    // The board's name where it is known, or else the file's.
    std::string title = options.boardNamed ? options.boardName : boardTitle;
    HtmlOutput html(to, title.empty() ? name : title);
    bulletinview::layOutBulletin(bytes, substitutions, html);
    html.finish();
  } else {
    bool terminal = !to.file && platform::standardOutputIsTerminal();
    bool colors = options.color == bulletinview::ColorChoice::Always ||
                  (options.color == bulletinview::ColorChoice::Auto && terminal);
    TerminalOutput text(to, colors, terminal && platform::standardInputIsTerminal());
    bulletinview::layOutBulletin(bytes, substitutions, text);
    text.finish();
  }
  if (to.file) {
    try {
      to.file->commit();
    } catch (const platform::Failure& failure) {
      to.file.reset();
      complain("cannot write " + to.name + ": " +
               std::string(platform::messageText(failure.message)));
      return kExitFile;
    }
  }
  return 0;
}

}  // namespace

namespace bulletinview {

int runViewer(platform::SystemCalls& calls, const std::vector<std::string>& arguments) {
  std::vector<std::string_view> args(arguments.begin(), arguments.end());
  bulletinview::ParsedOptions parsed = bulletinview::parseOptions(args);
  if (!parsed.options) {
    complain(parsed.error);
    platform::writeStandardError("Try 'bulletinview --help'.\n");
    return platform::kUsageErrorStatus;
  }
  try {
    return show(calls, *parsed.options);
  } catch (const Stop& stop) {
    return stop.status;
  }
}

}  // namespace bulletinview
