// Host files. Input files are tested for their content and for the DOS
// message of every way an open can fail. Output files are tested for the
// promise of the crash-safe save: whatever single system call fails, the old
// file stays byte for byte and no temporary is left behind; after commit the
// new content is in place with the old file's mode. Faults come from
// FaultInjectingCalls over real files in a fresh directory under /tmp.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/failure.h"
#include "platform/files_posix.h"
#include "tests/support/failures.h"
#include "tests/support/fault_injection.h"
#include "tests/support/test_support.h"

namespace {

using platform::ErrorMessage;
using testing_support::Call;
using testing_support::failureOf;
using testing_support::FaultInjectingCalls;
using testing_support::ScratchDirectory;

// The names in a directory, sorted.
std::vector<std::string> entries(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

mode_t modeOf(const std::string& path) {
  struct stat info;
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

std::string readAll(platform::InputFile& file) {
  std::string bytes;
  char buffer[512];
  while (std::size_t n = file.read(buffer, sizeof buffer)) bytes.append(buffer, n);
  return bytes;
}

TEST(InputFile, ReadsEveryByteThroughShortReads) {
  ScratchDirectory dir;
  std::string content;
  for (int i = 0; i < 3000; ++i) content += static_cast<char>(i * 7);
  dir.write("ACTIVITY.001", content);
  FaultInjectingCalls calls;
  calls.limitTransfer(100);
  auto file = platform::openInputFile(calls, dir.path() + "\\activity.001");
  EXPECT_EQ(file->size(), 3000u);
  char buffer[512];
  // A full buffer despite the short reads, so the reader sees no early end.
  EXPECT_EQ(file->read(buffer, sizeof buffer), sizeof buffer);
  EXPECT_EQ(std::string(buffer, sizeof buffer), content.substr(0, 512));
  EXPECT_EQ(readAll(*file), content.substr(512));
}

TEST(InputFile, EachKindOfUnusablePathHasItsMessage) {
  ScratchDirectory dir;
  std::filesystem::create_directory(dir.pathOf("BBS"));
  dir.write("STATS.DAT", "x");
  ASSERT_EQ(::mkfifo(dir.pathOf("PIPE.DAT").c_str(), 0666), 0);
  std::string root = dir.path() + "\\";
  struct Case {
    std::string path;
    ErrorMessage expected;
  };
  const Case cases[] = {
      {root + "MISSING.DAT", ErrorMessage::FileNotFound},
      {root + "NODIR\\STATS.DAT", ErrorMessage::PathNotFound},
      {root + "BBS", ErrorMessage::PathFileAccessError},
      // Opening a FIFO for reading would wait for a writer: it must not be opened.
      {root + "PIPE.DAT", ErrorMessage::DeviceUnavailable},
      {"\\dev\\null", ErrorMessage::DeviceUnavailable},
      {"LPT1:", ErrorMessage::DeviceUnavailable},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failureOf([&] { platform::openInputFile(platform::hostSystemCalls(), c.path); }),
              c.expected)
        << c.path;
  }
}

TEST(InputFile, HostErrorsMapToDosMessages) {
  ScratchDirectory dir;
  dir.write("STATS.DAT", "12345");
  std::string path = dir.path() + "/STATS.DAT";
  struct Case {
    Call call;
    int error;
    std::optional<ErrorMessage> expected;  // none: the save succeeds
  };
  const Case cases[] = {
      {Call::Open, EMFILE, ErrorMessage::TooManyFiles},
      {Call::Open, ENFILE, ErrorMessage::TooManyFiles},
      {Call::Open, EACCES, ErrorMessage::PathFileAccessError},
      {Call::Open, EPERM, ErrorMessage::PathFileAccessError},
      {Call::Read, EIO, ErrorMessage::PathFileAccessError},
      {Call::Read, EISDIR, ErrorMessage::PathFileAccessError},
  };
  for (const Case& c : cases) {
    FaultInjectingCalls calls;
    calls.failCall(c.call, 1, c.error);
    EXPECT_EQ(failureOf([&] {
                auto file = platform::openInputFile(calls, path);
                readAll(*file);
              }),
              c.expected)
        << testing_support::callName(c.call) << " errno " << c.error;
  }
}

class OutputFile : public ::testing::Test {
 protected:
  static constexpr char kOld[] = "old counters\r\n";
  static constexpr char kNew[] = "new counters, longer than the old ones\r\n";

  void SetUp() override {
    dir.write("STATS.DAT", kOld);
    ::chmod(dir.pathOf("STATS.DAT").c_str(), 0640);
  }

  // The whole save: create, two writes, commit.
  void save(platform::SystemCalls& calls, const std::string& dosPath) {
    auto file = platform::createOutputFile(calls, dosPath);
    std::string bytes = kNew;
    file->write(bytes.data(), 10);
    file->write(bytes.data() + 10, bytes.size() - 10);
    file->commit();
  }
  std::string target() const { return dir.path() + "\\stats.dat"; }

  ScratchDirectory dir;
};

TEST_F(OutputFile, CommitReplacesTheContentAndKeepsTheMode) {
  FaultInjectingCalls calls;
  calls.limitTransfer(3);  // short writes
  save(calls, target());
  EXPECT_EQ(dir.read("STATS.DAT"), kNew);
  EXPECT_EQ(modeOf(dir.pathOf("STATS.DAT")), 0640u);
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"STATS.DAT"});
}

TEST_F(OutputFile, NewFileGetsTheModeOfAPlainCreate) {
  mode_t saved = ::umask(027);
  save(platform::hostSystemCalls(), dir.path() + "\\NEW.DAT");
  ::umask(saved);
  EXPECT_EQ(dir.read("NEW.DAT"), kNew);
  EXPECT_EQ(modeOf(dir.pathOf("NEW.DAT")), 0640u);
}

// Owner and group are set apart, before the mode: a refused owner still
// leaves the group, and the set-id bits that a change of either clears come
// back. The old file belongs to someone else, so this needs root.
TEST_F(OutputFile, OwnerGroupAndSetIdBitsOfTheOldFileStay) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  constexpr uid_t kOwner = 61001;
  constexpr gid_t kGroup = 61000;
  struct Case {
    const char* name;
    bool ownerRefused;
    uid_t expectedOwner;
  };
  const Case cases[] = {
      {"both allowed", false, kOwner},
      {"owner refused", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(::chown(dir.pathOf("STATS.DAT").c_str(), kOwner, kGroup), 0);
    ASSERT_EQ(::chmod(dir.pathOf("STATS.DAT").c_str(), 06754), 0);
    FaultInjectingCalls calls;
    if (c.ownerRefused) calls.failCall(Call::Fchown, 1, EPERM);
    save(calls, target());
    struct stat info;
    ASSERT_EQ(::stat(dir.pathOf("STATS.DAT").c_str(), &info), 0);
    EXPECT_EQ(dir.read("STATS.DAT"), kNew);
    EXPECT_EQ(info.st_uid, c.expectedOwner);
    EXPECT_EQ(info.st_gid, kGroup);
    EXPECT_EQ(info.st_mode & 07777, 06754u);
  }
}

TEST_F(OutputFile, UntilCommitTheTargetIsUntouched) {
  {
    auto file = platform::createOutputFile(platform::hostSystemCalls(), target());
    file->write("partial", 7);
    EXPECT_EQ(dir.read("STATS.DAT"), kOld);
  }
  EXPECT_EQ(dir.read("STATS.DAT"), kOld);
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"STATS.DAT"});
}

// A temporary's name: "." + the target's name (only its first 32 bytes where
// the whole would be too long for the file system) + ".logtally-" + six
// letters and digits.
bool isMarkedTemporary(const std::string& entry, const std::string& stem) {
  if (entry.size() != stem.size() + 6 || entry.rfind(stem, 0) != 0) return false;
  return std::all_of(entry.begin() + static_cast<long>(stem.size()), entry.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; });
}

TEST_F(OutputFile, TemporaryCarriesTheMarkerAndALongNameGetsTheShortForm) {
  const std::string longName(250, 'L');  // fits the file system, with a marker it would not
  struct Case {
    std::string name;
    std::string stem;
  };
  const Case cases[] = {
      {"STATS.DAT", ".STATS.DAT.logtally-"},
      // 32-bit FNV-1a of the whole name, worked out apart from the code.
      {longName, "." + longName.substr(0, 32) + "~d8de6a25.logtally-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stem);
    auto file = platform::createOutputFile(platform::hostSystemCalls(), dir.path() + "\\" + c.name);
    file->write("new\r\n", 5);
    std::vector<std::string> during = entries(dir.path());
    std::erase(during, "STATS.DAT");
    ASSERT_EQ(during.size(), 1u);
    EXPECT_TRUE(isMarkedTemporary(during[0], c.stem)) << during[0];

    // A run killed now leaves it; the next save of that target removes it.
    std::string leftover = during[0].substr(0, during[0].size() - 6) + "Zz9Yy8";
    std::filesystem::copy_file(dir.pathOf(during[0]), dir.pathOf(leftover));
    file->commit();
    EXPECT_EQ(dir.read(c.name), "new\r\n");
    platform::removeLeftoverTemporaries(platform::hostSystemCalls(), dir.pathOf(c.name));
    std::vector<std::string> after = entries(dir.path());
    EXPECT_EQ(after, c.name == "STATS.DAT" ? std::vector<std::string>{"STATS.DAT"}
                                           : (std::vector<std::string>{longName, "STATS.DAT"}));
    std::filesystem::remove(dir.pathOf(c.name));
    dir.write("STATS.DAT", kOld);
  }
}

// Every call the save makes, failed in turn: the target holds either the old
// or the new bytes, never a mix, and a reported failure means the old ones.
TEST_F(OutputFile, AnySingleFailingCallLeavesOldFileOrNewOneAndNoTemporary) {
  FaultInjectingCalls counting;
  save(counting, target());
  int injected = 0;
  int reported = 0;
  for (Call call : testing_support::kAllCalls) {
    for (int nth = 1; nth <= counting.count(call); ++nth) {
      // A directory of the same depth makes the same calls.
      ScratchDirectory fresh;
      fresh.write("STATS.DAT", kOld);
      FaultInjectingCalls calls;
      calls.failCall(call, nth, EIO);
      std::optional<ErrorMessage> failure =
          failureOf([&] { save(calls, fresh.path() + "\\stats.dat"); });
      SCOPED_TRACE(std::string(testing_support::callName(call)) + " #" + std::to_string(nth));
      EXPECT_EQ(fresh.read("STATS.DAT"), failure ? kOld : kNew);
      EXPECT_EQ(entries(fresh.path()), std::vector<std::string>{"STATS.DAT"});
      ++injected;
      if (failure) ++reported;
    }
  }
  // The calls that make the new content must have been among them.
  for (Call call : {Call::Mkstemp, Call::Write, Call::Fsync, Call::Close, Call::Rename}) {
    EXPECT_GE(counting.count(call), 1) << testing_support::callName(call);
  }
  EXPECT_GE(reported, 7);
  EXPECT_GT(injected, reported);  // the directory sync and fchown may fail unreported
}

TEST_F(OutputFile, FailuresCarryTheMessageOfTheirCause) {
  struct Case {
    Call call;
    int error;
    std::optional<ErrorMessage> expected;  // none: the save succeeds
  };
  const Case cases[] = {
      {Call::Write, ENOSPC, ErrorMessage::DiskFull},
      {Call::Write, EDQUOT, ErrorMessage::DiskFull},
      {Call::Write, EIO, ErrorMessage::PathFileAccessError},
      // Past the file-size limit: no more room for this file.
      {Call::Write, EFBIG, ErrorMessage::DiskFull},
      {Call::Fsync, ENOSPC, ErrorMessage::DiskFull},
      {Call::Fsync, EIO, ErrorMessage::PathFileAccessError},
      // Where a quota is only charged on the way to the disk (NFS), the sync
      // before the rename reports it, and the old file stays.
      {Call::Fsync, EDQUOT, ErrorMessage::DiskFull},
      // Closing comes after the rename, the temporary held open and locked
      // until then: the bytes were synced, so a close has nothing to report.
      {Call::Close, EDQUOT, std::nullopt},
      {Call::Rename, EIO, ErrorMessage::PathFileAccessError},
      {Call::Mkstemp, ENOSPC, ErrorMessage::DiskFull},
      {Call::Mkstemp, EMFILE, ErrorMessage::TooManyFiles},
      {Call::Mkstemp, ENFILE, ErrorMessage::TooManyFiles},
      {Call::Fchmod, EPERM, ErrorMessage::PathFileAccessError},
  };
  for (const Case& c : cases) {
    dir.write("STATS.DAT", kOld);
    FaultInjectingCalls calls;
    calls.failCall(c.call, 1, c.error, true);
    EXPECT_EQ(failureOf([&] { save(calls, target()); }), c.expected)
        << testing_support::callName(c.call) << " errno " << c.error;
    EXPECT_EQ(dir.read("STATS.DAT"), c.expected ? kOld : kNew);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"STATS.DAT"});
  }
}

TEST_F(OutputFile, UnusableTargetsFailBeforeAnythingIsWritten) {
  std::filesystem::create_directory(dir.pathOf("BBS"));
  ASSERT_EQ(::mkfifo(dir.pathOf("PIPE.DAT").c_str(), 0666), 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string socketPath = dir.pathOf("SOCK.DAT");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  struct Case {
    std::string path;
    ErrorMessage expected;
  };
  std::string root = dir.path() + "\\";
  const Case cases[] = {
      {root + "NODIR\\STATS.DAT", ErrorMessage::PathNotFound},
      {root + "BBS", ErrorMessage::PathFileAccessError},
      {root + "PIPE.DAT", ErrorMessage::DeviceUnavailable},
      {root + "SOCK.DAT", ErrorMessage::DeviceUnavailable},
      {"\\dev\\null", ErrorMessage::DeviceUnavailable},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failureOf([&] { save(platform::hostSystemCalls(), c.path); }), c.expected) << c.path;
  }
  ::close(socketFd);
  EXPECT_EQ(entries(dir.path()),
            (std::vector<std::string>{"BBS", "PIPE.DAT", "SOCK.DAT", "STATS.DAT"}));
}

// Root may write any file, so a file is read-only to it only when its mode
// has no write bit at all.
TEST_F(OutputFile, ReadOnlyFileIsAnAccessErrorAndStaysAsItIs) {
  FaultInjectingCalls calls;
  calls.pretendUserId(0);
  struct Case {
    mode_t mode;
    bool readOnly;
  };
  for (Case c : {Case{0444, true}, Case{0400, true}, Case{0, true}, Case{0200, false},
                 Case{0464, false}, Case{0442, false}}) {
    dir.write("STATS.DAT", kOld);
    ::chmod(dir.pathOf("STATS.DAT").c_str(), c.mode);
    std::optional<ErrorMessage> failure = failureOf([&] { save(calls, target()); });
    EXPECT_EQ(failure, c.readOnly ? std::optional(ErrorMessage::PathFileAccessError) : std::nullopt)
        << std::oct << c.mode;
    EXPECT_EQ(modeOf(dir.pathOf("STATS.DAT")), c.mode);
    ::chmod(dir.pathOf("STATS.DAT").c_str(), 0600);  // readable when the tests do not run as root
    EXPECT_EQ(dir.read("STATS.DAT"), c.readOnly ? kOld : kNew) << std::oct << c.mode;
  }
}

TEST_F(OutputFile, SymbolicLinksAreFollowedAndKept) {
  std::filesystem::create_directory(dir.pathOf("real"));
  dir.write("real/STATS.DAT", kOld);
  ::chmod(dir.pathOf("real/STATS.DAT").c_str(), 0604);
  std::filesystem::create_symlink("real/STATS.DAT", dir.pathOf("HOP.DAT"));
  std::filesystem::create_symlink("HOP.DAT", dir.pathOf("LINK.DAT"));
  std::filesystem::create_symlink("real/NEW.DAT", dir.pathOf("DANGLING.DAT"));
  std::filesystem::remove(dir.pathOf("STATS.DAT"));

  save(platform::hostSystemCalls(), dir.path() + "\\link.dat");
  save(platform::hostSystemCalls(), dir.path() + "\\DANGLING.DAT");

  EXPECT_EQ(dir.read("real/STATS.DAT"), kNew);
  EXPECT_EQ(modeOf(dir.pathOf("real/STATS.DAT")), 0604u);
  EXPECT_EQ(dir.read("real/NEW.DAT"), kNew);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.pathOf("LINK.DAT")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.pathOf("HOP.DAT")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.pathOf("DANGLING.DAT")));
  EXPECT_EQ(entries(dir.path()),
            (std::vector<std::string>{"DANGLING.DAT", "HOP.DAT", "LINK.DAT", "real"}));
  EXPECT_EQ(entries(dir.pathOf("real")), (std::vector<std::string>{"NEW.DAT", "STATS.DAT"}));
}

// DOS writes a file in place; where no temporary can be made beside a
// writable target, so does the save. Run by root, the read-only directory is
// simulated by a temporary that cannot be created.
TEST_F(OutputFile, WritableFileInReadOnlyDirectoryIsWrittenInPlace) {
  FaultInjectingCalls calls;
  bool root = ::geteuid() == 0;
  if (root) {
    calls.failCall(Call::Mkstemp, 1, EACCES, true);
  } else {
    ::chmod(dir.path().c_str(), 0555);
  }
  save(calls, target());
  EXPECT_EQ(dir.read("STATS.DAT"), kNew);
  EXPECT_EQ(modeOf(dir.pathOf("STATS.DAT")), 0640u);
  {
    auto file = platform::createOutputFile(calls, target());
    file->write("part", 4);
  }
  // In place there is no old file left to keep: what was written stays.
  EXPECT_EQ(dir.read("STATS.DAT"), "part");
  // A new file cannot be made there at all.
  if (!root) {
    EXPECT_EQ(failureOf([&] { save(calls, dir.path() + "\\NEW.DAT"); }),
              ErrorMessage::PathFileAccessError);
  }
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"STATS.DAT"});
}

TEST_F(OutputFile, InPlaceWriteFailureIsReported) {
  FaultInjectingCalls calls;
  calls.failCall(Call::Mkstemp, 1, EROFS, true);
  calls.failCall(Call::Write, 1, ENOSPC, true);
  EXPECT_EQ(failureOf([&] { save(calls, target()); }), ErrorMessage::DiskFull);
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"STATS.DAT"});
}

}  // namespace
