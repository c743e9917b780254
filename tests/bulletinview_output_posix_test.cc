// bulletinview --output: the page replaces its file as the programs' saves
// do, whole or not at all, keeping the file's mode, and with the file
// system's calls failing in turn it leaves the old file and nothing beside
// it. Without a file named, the bulletin that STATCFG.ZOV names is shown.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bulletinview/run.h"
#include "tests/support/fault_injection.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::ScratchDirectory;
using Outcome = testing_support::ProcessOutcome;

// Runs bulletinview on a small bulletin in a scratch directory, then looks at the exit status, the
// messages, the page and the names left in the directory. Most tests start the built program
// through run. The test of failing calls uses runViewer inside this process instead, since only
// there can its FaultInjectingCalls object make a chosen call fail. contentOf and namesIn read the
// disk afterwards, so that a damaged page and a leftover temporary file both show. The bulletin
// has two screens, a pause, and codes for board and date, so its output depends on --bbs and
// --date.
constexpr const char* kBulletin =
    "@CLS@@0B@Harbor Lights @BBS@ @DATE@\r\n@PAUSE@\r\n@CLS@@0E@two\r\n";

// BULLETINVIEW_BINARY must be a string literal, as it is joined to the space at compile time.
Outcome run(const ScratchDirectory& dir, const std::string& arguments) {
  return testing_support::runApart(dir.path(), BULLETINVIEW_BINARY " " + arguments);
}

// A file that cannot be opened gives an empty string, the same as an empty file, so a check
// against non-empty content also proves that the file exists.
std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Hidden names are listed too, which matters because the temporary files start with a dot.
// Subdirectories appear by name but are not entered.
std::set<std::string> namesIn(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.insert(entry.path().filename().string());
  return names;
}

TEST(ViewerOutput, ReplacesTheFileWholeAndKeepsItsMode) {
  ScratchDirectory dir;
  dir.write("B.BBS", kBulletin);
  dir.write("WWW/page.html", "old page");
  // With the common umask of 022 a newly made file would get 0644, so 0640 can be told from a
  // default mode.
  ASSERT_EQ(::chmod(dir.pathOf("WWW/page.html").c_str(), 0640), 0);
  // A reader that has the old page open goes on reading the old page whole.
  int reader = ::open(dir.pathOf("WWW/page.html").c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  for (const char* form : {"--html", "--color=always", "--color=never"}) {
    std::string common = std::string(form) + " --date 03-12-2026 --bbs Harbor";
    // The same command without --output gives the expected bytes. The fixed date keeps the two
    // runs equal even across midnight.
    Outcome toStandardOutput = run(dir, common + " B.BBS");
    Outcome toFile = run(dir, common + " --output WWW/page.html B.BBS");
    EXPECT_EQ(toFile.status, 0) << form << ": " << toFile.err;
    EXPECT_EQ(toFile.out, "") << form;
    EXPECT_EQ(toFile.err, "") << form;
    EXPECT_EQ(contentOf(dir.pathOf("WWW/page.html")), toStandardOutput.out) << form;
    struct stat info {};
    ASSERT_EQ(::stat(dir.pathOf("WWW/page.html").c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries and keeps the permission bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u) << form;
    EXPECT_EQ(namesIn(dir.pathOf("WWW")), std::set<std::string>{"page.html"}) << form;
  }
  char old[16] = {};
  // After three saves the descriptor still gives the 8 bytes of "old page", which holds only if a
  // save puts a new file in place of the old one instead of overwriting it. The zeroed buffer of
  // 16 leaves a terminator behind them.
  EXPECT_EQ(::read(reader, old, sizeof old), 8);
  EXPECT_EQ(std::string(old), "old page");
  ::close(reader);
  // The option in its other form, and a new file.
  Outcome other = run(dir, "--html --output=WWW/new.html B.BBS");
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(contentOf(dir.pathOf("WWW/new.html")).rfind("<!DOCTYPE html>", 0), 0u);
}

TEST(ViewerOutput, FailureLeavesTheOldFileAndExitsWithOne) {
  ScratchDirectory dir;
  dir.write("B.BBS", kBulletin);
  dir.write("page.html", "old page");
  struct Case {
    std::string arguments;
    std::string err;
  };
  // A failed save is reported in DOS wording, a failed read of a file named on the command line in
  // the system's own.
  const Case cases[] = {
      {"--output NO/page.html B.BBS", "bulletinview: cannot write NO/page.html: Path not found\n"},
      {"--output . B.BBS", "bulletinview: cannot write .: Path/File access error\n"},
      {"--output /dev/full B.BBS", "bulletinview: cannot write /dev/full: Device unavailable\n"},
      // Nothing is written when the bulletin cannot be read.
      {"--output page.html NOPE.BBS",
       "bulletinview: cannot read NOPE.BBS: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    Outcome outcome = run(dir, c.arguments);
    EXPECT_EQ(outcome.status, 1) << c.arguments;
    EXPECT_EQ(outcome.err, c.err) << c.arguments;
    EXPECT_EQ(contentOf(dir.pathOf("page.html")), "old page") << c.arguments;
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"B.BBS", "page.html"})) << c.arguments;
  }
}

TEST(ViewerOutput, RemovesWhatAKilledRunLeftBesideThePage) {
  ScratchDirectory dir;
  dir.write("B.BBS", kBulletin);
  dir.write("page.html", "old page");
  // Only this name joins the page's own name with the "logtally-" part, so only it may go. Each of
  // the next two files matches in just one of these and must stay.
  dir.write(".page.html.logtally-Ab12Cd", "killed run's page");
  dir.write(".page.html.backup", "the operator's");
  dir.write(".other.html.logtally-Ab12Cd", "another file's");
  Outcome outcome = run(dir, "--html --output page.html B.BBS");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"B.BBS", "page.html", ".page.html.backup",
                                                        ".other.html.logtally-Ab12Cd"}));
}

// Stands the standard error aside for its life: a run in this process
// complains there at every failed call.
class StandardErrorAside {
 public:
  // The initializer copies the real standard error before the body points that descriptor at
  // /dev/null; in the other order there would be nothing to restore.
  StandardErrorAside() : saved_(::dup(STDERR_FILENO)) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
  }
  ~StandardErrorAside() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  // A copy would restore and close the same saved descriptor a second time.
  StandardErrorAside(const StandardErrorAside&) = delete;
  StandardErrorAside& operator=(const StandardErrorAside&) = delete;

 private:
  int saved_;
};

// A first run without faults counts how often each call is made. Then every counted call fails
// once in a run of its own: a call made three times gets three runs, failing at the first, second
// and third.
TEST(ViewerOutput, EachFailedCallLeavesTheOldPageAndNothingBesideIt) {
  ScratchDirectory dir;
  dir.write("B.BBS", kBulletin);
  const std::vector<std::string> args = {"--html",   "--date",    "03-12-2026",
                                         "--output", "page.html", "B.BBS"};
  testing_support::FaultInjectingCalls calls;
  std::string newPage;
  {
    StandardErrorAside aside;
    ASSERT_EQ(bulletinview::runViewer(calls, args), 0);
    newPage = contentOf(dir.pathOf("page.html"));
  }
  std::map<testing_support::Call, int> clean;
  // The counts are copied out here because the loop below resets them before each run.
  for (testing_support::Call call : testing_support::kAllCalls) clean[call] = calls.count(call);
  int failed = 0;
  for (testing_support::Call call : testing_support::kAllCalls) {
    for (int nth = 1; nth <= clean[call]; ++nth) {
      SCOPED_TRACE(std::string(testing_support::callName(call)) + " " + std::to_string(nth));
      // A round that succeeds replaces the page, so the old one is put back each time.
      dir.write("page.html", "old page");
      // The previous fault is removed and the counters start at zero, so that nth counts from the
      // beginning of this run.
      calls.clearFaults();
      calls.resetCounts();
      calls.failCall(call, nth, EIO);
      int status;
      {
        StandardErrorAside aside;
        status = bulletinview::runViewer(calls, args);
      }
      std::string page = contentOf(dir.pathOf("page.html"));
      // The program may get by without some calls and still exit with 0, but then the new page
      // must be complete.
      if (status == 0) {
        EXPECT_EQ(page, newPage);
      } else {
        // Counted so that the test cannot pass when the faults never stop a save.
        ++failed;
        EXPECT_EQ(status, 1);
        EXPECT_EQ(page, "old page");
      }
      EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"B.BBS", "page.html"}));
    }
  }
  // The bulletin's reading and the save both failed somewhere.
  EXPECT_GT(failed, 6);
}

TEST(ViewerOutput, WithoutAFileShowsTheBulletinTheConfigurationNames) {
  ScratchDirectory dir;
  // Found as logtally finds it: a DOS path, names in any case.
  dir.write("STATCFG.ZOV",
            "Harbor\r\n\r\n0\r\nSTATS.DAT\r\nC:bulls\\Stats.bbs\r\nD\r\nACTIVITY.LOG\r\n");
  // The configuration's C:bulls\Stats.bbs has to lead to this file: the drive is dropped, the
  // backslash separates directories and case is ignored.
  dir.write("BULLS/STATS.BBS", kBulletin);
  Outcome named = run(dir, "--html --date 03-12-2026 BULLS/STATS.BBS");
  Outcome configured = run(dir, "--html --date 03-12-2026");
  EXPECT_EQ(configured.status, 0) << configured.err;
  EXPECT_EQ(configured.err, "");
  // The page's title is the board's, from the same configuration.
  std::string want = named.out;
  // 15 is the length of "BULLS/STATS.BBS", and only its first occurrence, the title, is replaced.
  // All else must be equal, so the @BBS@ code in the text shows the same name in both runs.
  want.replace(want.find("BULLS/STATS.BBS"), 15, "Harbor");
  EXPECT_EQ(configured.out, want);
  Outcome saved = run(dir, "--output page.txt --color=never --date 03-12-2026");
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(contentOf(dir.pathOf("page.txt")),
            run(dir, "--color=never --date 03-12-2026 BULLS/STATS.BBS").out);

  struct Case {
    const char* config;  // nullptr: none
    std::string err;
  };
  // In turn: no configuration, one that ends after three lines and so before the bulletin's name,
  // one naming a file that does not exist, and one naming the directory BULLS made above.
  const Case bad[] = {
      {nullptr,
       "bulletinview: no BULLETIN given, and STATCFG.ZOV in the current directory cannot be "
       "read: File not found\n"},
      {"Harbor\r\n\r\n0\r\n",
       "bulletinview: no BULLETIN given, and STATCFG.ZOV in the current directory cannot be "
       "read: Input past end of file\n"},
      {"Harbor\r\n\r\n0\r\nSTATS.DAT\r\nNOPE.BBS\r\nD\r\nACTIVITY.LOG\r\n",
       "bulletinview: cannot read NOPE.BBS (named in STATCFG.ZOV): File not found\n"},
      {"Harbor\r\n\r\n0\r\nSTATS.DAT\r\nbulls\r\nD\r\nACTIVITY.LOG\r\n",
       "bulletinview: cannot read bulls (named in STATCFG.ZOV): Path/File access error\n"},
  };
  for (const Case& c : bad) {
    // The configuration of the case before must go first, or the case without one would still find
    // it.
    std::filesystem::remove(dir.pathOf("STATCFG.ZOV"));
    if (c.config) dir.write("STATCFG.ZOV", c.config);
    Outcome outcome = run(dir, "--output page.txt");
    EXPECT_EQ(outcome.status, 1) << c.err;
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.out, "");
  }
}

}  // namespace
