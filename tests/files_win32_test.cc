// Files on Windows: what only Windows has. Windows' device names, the
// attributes a replaced file keeps, the DOS message of each Win32 error at
// each place it can arise, a target that another program holds open while
// it is replaced, names in code page 437 and drive letters. Real files in a
// fresh directory; faults and the pauses between attempts come from
// FaultInjectingCalls, so nothing here waits.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/temporary_names.h"
#include "tests/support/failures.h"
#include "tests/support/fault_injection.h"
#include "tests/support/test_support.h"

namespace {

using platform::ErrorMessage;
using platform::Failure;
using testing_support::Call;
using testing_support::failureOf;
using testing_support::FaultInjectingCalls;
using testing_support::ScratchDirectory;

std::string readAll(platform::InputFile& file) {
  std::string bytes;
  char buffer[512];
  while (std::size_t n = file.read(buffer, sizeof buffer)) bytes.append(buffer, n);
  return bytes;
}

std::string readThrough(platform::SystemCalls& calls, const std::string& dosPath) {
  return readAll(*platform::openInputFile(calls, dosPath));
}

void save(platform::SystemCalls& calls, const std::string& dosPath, const std::string& bytes) {
  std::unique_ptr<platform::OutputFile> file = platform::createOutputFile(calls, dosPath);
  file->write(bytes.data(), bytes.size());
  file->commit();
}

std::wstring wide(const std::string& path) { return std::filesystem::path(path).wstring(); }

DWORD attributesOf(const std::string& path) { return ::GetFileAttributesW(wide(path).c_str()); }

void setAttributes(const std::string& path, DWORD attributes) {
  ASSERT_TRUE(::SetFileAttributesW(wide(path).c_str(), attributes)) << path;
}

TEST(WindowsFiles, DeviceNamesAreUnavailableAfterTheDosChecks) {
  struct PathCase {
    std::string path;
    ErrorMessage expected;
  };
  const PathCase cases[] = {
      {"CON", ErrorMessage::DeviceUnavailable},
      {"prn", ErrorMessage::DeviceUnavailable},
      {"Aux.Dat", ErrorMessage::DeviceUnavailable},
      {"NUL.BBS", ErrorMessage::DeviceUnavailable},
      {"COM1", ErrorMessage::DeviceUnavailable},
      {"com9.log", ErrorMessage::DeviceUnavailable},
      {"LPT1.TXT", ErrorMessage::DeviceUnavailable},
      {"lpt9", ErrorMessage::DeviceUnavailable},
      {"COM\xFD", ErrorMessage::DeviceUnavailable},  // superscript two
      {"CONOUT$", ErrorMessage::DeviceUnavailable},
      {"NUL .TXT", ErrorMessage::DeviceUnavailable},
      {"C:\\BBS\\CON", ErrorMessage::DeviceUnavailable},
      {"C:NUL", ErrorMessage::DeviceUnavailable},
      {"BBS/Aux", ErrorMessage::DeviceUnavailable},
      {"\\\\.\\COM1", ErrorMessage::DeviceUnavailable},
      {"//./PHYSICALDRIVE0", ErrorMessage::DeviceUnavailable},
      // The DOS rules come first.
      {"LPT1:", ErrorMessage::DeviceUnavailable},
      {"CON:", ErrorMessage::BadFileName},
      {"NUL*", ErrorMessage::BadFileName},
      {"", ErrorMessage::BadFileNameOrNumber},
  };
  ScratchDirectory dir;
  for (const PathCase& c : cases) {
    SCOPED_TRACE('"' + c.path + '"');
    EXPECT_EQ(failureOf([&] { readThrough(platform::hostSystemCalls(), c.path); }), c.expected);
    EXPECT_EQ(failureOf([&] { save(platform::hostSystemCalls(), c.path, "x"); }), c.expected);
  }
  EXPECT_EQ(dir.listing(), "");
}

TEST(WindowsFiles, NamesNearTheDeviceNamesAreOrdinaryFiles) {
  ScratchDirectory dir;
  for (const char* name : {"CONS.DAT", "COM10", "LPT0.TXT", "NULL", "AUXFILE", "CONSOLE.LOG"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(failureOf([&] { save(platform::hostSystemCalls(), name, "x\r\n"); }), std::nullopt);
    EXPECT_EQ(readThrough(platform::hostSystemCalls(), name), "x\r\n");
  }
  // A device name as a directory is only a directory that does not exist.
  EXPECT_EQ(failureOf([&] { save(platform::hostSystemCalls(), "CON\\STATS.DAT", "x"); }),
            ErrorMessage::PathNotFound);
}

// Where a Win32 call fails, and the file it concerns.
enum class Site { OpeningToRead, Reading, Writing, Flushing, CreatingTheTemporary };

const char* siteName(Site site) {
  switch (site) {
    case Site::OpeningToRead:
      return "opening to read";
    case Site::Reading:
      return "reading";
    case Site::Writing:
      return "writing";
    case Site::Flushing:
      return "flushing";
    case Site::CreatingTheTemporary:
      return "creating the temporary";
  }
  return "?";
}

TEST(WindowsFiles, EachWin32ErrorHasItsDosMessageWhereverItArises) {
  struct ErrorCase {
    DWORD error;
    ErrorMessage expected;
  };
  const ErrorCase errors[] = {
      {ERROR_FILE_NOT_FOUND, ErrorMessage::FileNotFound},
      {ERROR_PATH_NOT_FOUND, ErrorMessage::PathNotFound},
      {ERROR_SHARING_VIOLATION, ErrorMessage::PermissionDenied},
      {ERROR_LOCK_VIOLATION, ErrorMessage::PermissionDenied},
      {ERROR_DISK_FULL, ErrorMessage::DiskFull},
      {ERROR_HANDLE_DISK_FULL, ErrorMessage::DiskFull},
      {ERROR_TOO_MANY_OPEN_FILES, ErrorMessage::TooManyFiles},
      {ERROR_ACCESS_DENIED, ErrorMessage::PathFileAccessError},
      {ERROR_WRITE_PROTECT, ErrorMessage::PathFileAccessError},
      {ERROR_NOT_READY, ErrorMessage::PathFileAccessError},
      {ERROR_GEN_FAILURE, ErrorMessage::PathFileAccessError},
  };
  const std::string old = "old\r\n";
  for (Site site : {Site::OpeningToRead, Site::Reading, Site::Writing, Site::Flushing,
                    Site::CreatingTheTemporary}) {
    for (const ErrorCase& c : errors) {
      // Creating the temporary with access denied writes in place instead.
      if (site == Site::CreatingTheTemporary && c.error == ERROR_ACCESS_DENIED) continue;
      SCOPED_TRACE(std::string(siteName(site)) + ", error " + std::to_string(c.error));
      ScratchDirectory dir;
      dir.write("STATS.DAT", old);
      FaultInjectingCalls calls;
      std::optional<ErrorMessage> message;
      switch (site) {
        case Site::OpeningToRead:
          calls.failCall(Call::Create, 1, c.error);
          message = failureOf([&] { readThrough(calls, "STATS.DAT"); });
          break;
        case Site::Reading:
          calls.failCall(Call::Read, 1, c.error);
          message = failureOf([&] { readThrough(calls, "STATS.DAT"); });
          break;
        case Site::Writing:
          calls.failCall(Call::Write, 1, c.error);
          message = failureOf([&] { save(calls, "STATS.DAT", "new\r\n"); });
          break;
        case Site::Flushing:
          calls.failCall(Call::Flush, 1, c.error);
          message = failureOf([&] { save(calls, "STATS.DAT", "new\r\n"); });
          break;
        case Site::CreatingTheTemporary:
          calls.failCall(Call::Create, 2, c.error);  // the first tests the target
          message = failureOf([&] { save(calls, "STATS.DAT", "new\r\n"); });
          break;
      }
      EXPECT_EQ(message, c.expected);
      EXPECT_EQ(dir.read("STATS.DAT"), old);
      EXPECT_EQ(dir.listing(), "STATS.DAT\n");
    }
  }
}

TEST(WindowsFiles, ReplacedFileKeepsHiddenAndSystemAndIsMarkedForArchiving) {
  struct AttributeCase {
    DWORD before;
    std::optional<ErrorMessage> expected;
    DWORD after;  // of the bits below, for a saved file
  };
  constexpr DWORD kShown = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_ARCHIVE;
  const AttributeCase cases[] = {
      {FILE_ATTRIBUTE_NORMAL, std::nullopt, FILE_ATTRIBUTE_ARCHIVE},
      {FILE_ATTRIBUTE_HIDDEN, std::nullopt, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
      {FILE_ATTRIBUTE_SYSTEM, std::nullopt, FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE},
      {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, std::nullopt,
       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE},
      {FILE_ATTRIBUTE_READONLY, ErrorMessage::PathFileAccessError, 0},
      {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, ErrorMessage::PathFileAccessError, 0},
  };
  for (const AttributeCase& c : cases) {
    SCOPED_TRACE("attributes " + std::to_string(c.before));
    ScratchDirectory dir;
    dir.write("BULLETIN.BBS", "old\r\n");
    setAttributes(dir.pathOf("BULLETIN.BBS"), c.before);
    DWORD unsaved = attributesOf(dir.pathOf("BULLETIN.BBS"));
    EXPECT_EQ(failureOf([&] { save(platform::hostSystemCalls(), "BULLETIN.BBS", "new\r\n"); }),
              c.expected);
    EXPECT_EQ(dir.read("BULLETIN.BBS"), c.expected ? "old\r\n" : "new\r\n");
    EXPECT_EQ(attributesOf(dir.pathOf("BULLETIN.BBS")) & kShown,
              c.expected ? unsaved & kShown : c.after);
    EXPECT_EQ(dir.listing(), "BULLETIN.BBS\n");
    setAttributes(dir.pathOf("BULLETIN.BBS"), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST(WindowsFiles, DirectoryIsNoFileToReadOrWrite) {
  ScratchDirectory dir;
  std::filesystem::create_directory(dir.pathOf("STATS.DAT"));
  EXPECT_EQ(failureOf([&] { readThrough(platform::hostSystemCalls(), "STATS.DAT"); }),
            ErrorMessage::PathFileAccessError);
  EXPECT_EQ(failureOf([&] { save(platform::hostSystemCalls(), "STATS.DAT", "x"); }),
            ErrorMessage::PathFileAccessError);
  EXPECT_EQ(dir.listing(), "STATS.DAT\n");
}

// A node showing the bulletin holds it open for reading, sharing reading and
// writing but not deletion, as DOSBox opens a file for a DOS program.
class HeldOpen {
 public:
  explicit HeldOpen(const std::string& path, DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE)
      : handle_(::CreateFileW(wide(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldOpen() { release(); }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  bool holding() const { return handle_ != INVALID_HANDLE_VALUE; }
  void release() {
    if (holding()) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

TEST(WindowsFiles, ReplaceWaitsForAReaderThatLetsGo) {
  ScratchDirectory dir;
  dir.write("BULLETIN.BBS", "old\r\n");
  HeldOpen reader(dir.pathOf("BULLETIN.BBS"));
  ASSERT_TRUE(reader.holding());
  FaultInjectingCalls calls;
  calls.onSleep = [&] {
    if (calls.sleeps() == 3) reader.release();
  };
  EXPECT_EQ(failureOf([&] { save(calls, "BULLETIN.BBS", "new\r\n"); }), std::nullopt);
  EXPECT_EQ(calls.sleeps(), 3);
  EXPECT_EQ(dir.read("BULLETIN.BBS"), "new\r\n");
  EXPECT_EQ(dir.listing(), "BULLETIN.BBS\n");
}

TEST(WindowsFiles, ReplaceHeldUpTooLongIsPermissionDenied) {
  ScratchDirectory dir;
  dir.write("BULLETIN.BBS", "old\r\n");
  HeldOpen reader(dir.pathOf("BULLETIN.BBS"));
  ASSERT_TRUE(reader.holding());
  FaultInjectingCalls calls;
  EXPECT_EQ(failureOf([&] { save(calls, "BULLETIN.BBS", "new\r\n"); }),
            ErrorMessage::PermissionDenied);
  EXPECT_GT(calls.sleeps(), 0);
  EXPECT_EQ(calls.count(Call::Move), calls.sleeps() + 1);
  reader.release();
  EXPECT_EQ(dir.read("BULLETIN.BBS"), "old\r\n");
  EXPECT_EQ(dir.listing(), "BULLETIN.BBS\n");
}

TEST(WindowsFiles, ReplaceRefusedForAReadOnlyTargetIsNotRetried) {
  ScratchDirectory dir;
  dir.write("BULLETIN.BBS", "old\r\n");
  FaultInjectingCalls calls;
  // Made read-only after the checks; Wine would let the move through, Windows
  // refuses it with access denied.
  calls.failCall(Call::Move, 1, ERROR_ACCESS_DENIED);
  std::unique_ptr<platform::OutputFile> file = platform::createOutputFile(calls, "BULLETIN.BBS");
  file->write("new\r\n", 5);
  setAttributes(dir.pathOf("BULLETIN.BBS"), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(failureOf([&] { file->commit(); }), ErrorMessage::PathFileAccessError);
  EXPECT_EQ(calls.sleeps(), 0);
  setAttributes(dir.pathOf("BULLETIN.BBS"), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(dir.read("BULLETIN.BBS"), "old\r\n");
  EXPECT_EQ(dir.listing(), "BULLETIN.BBS\n");
}

TEST(WindowsFiles, DirectoryThatTakesNoNewNameIsWrittenInPlace) {
  ScratchDirectory dir;
  dir.write("STATS.DAT", "old and longer\r\n");
  FaultInjectingCalls calls;
  calls.failCall(Call::Create, 2, ERROR_ACCESS_DENIED);  // the temporary
  EXPECT_EQ(failureOf([&] { save(calls, "STATS.DAT", "new\r\n"); }), std::nullopt);
  EXPECT_EQ(dir.read("STATS.DAT"), "new\r\n");
  EXPECT_EQ(calls.count(Call::Move), 0);
  EXPECT_EQ(dir.listing(), "STATS.DAT\n");

  // Without a file to write over there is nothing to write in place.
  FaultInjectingCalls refusing;
  refusing.failCall(Call::Create, 1, ERROR_ACCESS_DENIED);
  EXPECT_EQ(failureOf([&] { save(refusing, "NEW.DAT", "new\r\n"); }),
            ErrorMessage::PathFileAccessError);
  EXPECT_EQ(dir.listing(), "STATS.DAT\n");
}

TEST(WindowsFiles, BytesGoThroughUnchangedInShortTransfers) {
  ScratchDirectory dir;
  std::string bytes = "a\r\nb\nc\r\x1A" + std::string(1000, '\xB2') + "\r\n\x1A tail";
  FaultInjectingCalls calls;
  calls.limitTransfer(7);
  save(calls, "DATA.BIN", bytes);
  EXPECT_EQ(dir.read("DATA.BIN"), bytes);
  std::unique_ptr<platform::InputFile> file = platform::openInputFile(calls, "DATA.BIN");
  EXPECT_EQ(file->size(), bytes.size());
  EXPECT_EQ(readAll(*file), bytes);
}

TEST(WindowsFiles, NamesAreCodePage437AndDrivesAreKept) {
  ScratchDirectory dir;
  platform::SystemCalls& calls = platform::hostSystemCalls();
  save(calls, "CAF\x82.DAT", "accent\r\n");  // e acute
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir.path()) / L"CAF\u00E9.DAT"));
  // Windows matches names without case, accented letters too.
  EXPECT_EQ(readThrough(calls, "caf\x82.dat"), "accent\r\n");
  EXPECT_EQ(readThrough(calls, "CAF\x90.DAT"), "accent\r\n");  // E acute

  std::string absolute = dir.path() + "\\SUB\\STATS.DAT";  // with its drive
  ASSERT_EQ(absolute[1], ':');
  std::filesystem::create_directory(dir.pathOf("SUB"));
  save(calls, absolute, "drive\r\n");
  std::string forward = absolute;
  for (char& c : forward) c = c == '\\' ? '/' : c;
  EXPECT_EQ(readThrough(calls, forward), "drive\r\n");
  // Drive-relative: the current directory of that drive, here the scratch one.
  std::string relative = absolute.substr(0, 2) + "SUB\\STATS.DAT";
  EXPECT_EQ(readThrough(calls, relative), "drive\r\n");
}

// A temporary carries the marker that lets a later run tell it from an
// operator's file; a name that leaves no room for it gets the short form.
TEST(WindowsFiles, TemporaryIsMarkedAndShortForALongName) {
  const std::string longName = std::string(240, 'N') + ".DAT";
  for (const std::string& name : {std::string("BULLETIN.BBS"), longName}) {
    SCOPED_TRACE(name.size());
    ScratchDirectory dir;
    std::unique_ptr<platform::OutputFile> file =
        platform::createOutputFile(platform::hostSystemCalls(), name);
    file->write("new\r\n", 5);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      names.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(names.size(), 1u);
    std::string stem = platform::temporaryStem<char>(name, name == longName);
    EXPECT_EQ(stem.rfind("." + name.substr(0, name == longName ? 32 : name.size()), 0), 0u);
    EXPECT_EQ(names[0].substr(0, stem.size()), stem);
    EXPECT_EQ(names[0].size(), stem.size() + 6);
    file->commit();
    EXPECT_EQ(dir.listing(), name + "\n");
    EXPECT_EQ(dir.read(name), "new\r\n");
  }
}

// Whatever a holder shares, the save waits about a second for it: where the
// target is first tested (a holder that shares no writing refuses that) and
// where it is replaced (a file held open cannot be replaced at all). Held
// throughout, it ends with "Permission denied" and the old file; let go
// during the wait, the save goes through.
TEST(WindowsFiles, EveryHolderIsWaitedForAboutASecond) {
  for (DWORD share = 0; share <= (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
       ++share) {
    SCOPED_TRACE("shared " + std::to_string(share));
    {
      ScratchDirectory dir;
      dir.write("BULLETIN.BBS", "old\r\n");
      HeldOpen holder(dir.pathOf("BULLETIN.BBS"), share);
      ASSERT_TRUE(holder.holding());
      auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(failureOf([&] { save(platform::hostSystemCalls(), "BULLETIN.BBS", "new\r\n"); }),
                ErrorMessage::PermissionDenied);
      auto waited = std::chrono::steady_clock::now() - start;
      EXPECT_GE(waited, std::chrono::milliseconds(900));
      EXPECT_LT(waited, std::chrono::seconds(5));
      holder.release();
      EXPECT_EQ(dir.read("BULLETIN.BBS"), "old\r\n");
      EXPECT_EQ(dir.listing(), "BULLETIN.BBS\n");
    }
    {
      ScratchDirectory dir;
      dir.write("BULLETIN.BBS", "old\r\n");
      HeldOpen holder(dir.pathOf("BULLETIN.BBS"), share);
      ASSERT_TRUE(holder.holding());
      FaultInjectingCalls calls;
      calls.onSleep = [&] {
        if (calls.sleeps() == 10) holder.release();
      };
      EXPECT_EQ(failureOf([&] { save(calls, "BULLETIN.BBS", "new\r\n"); }), std::nullopt);
      EXPECT_EQ(calls.sleeps(), 10);
      EXPECT_EQ(dir.read("BULLETIN.BBS"), "new\r\n");
      EXPECT_EQ(dir.listing(), "BULLETIN.BBS\n");
    }
  }
}

// The temporary stays open, sharing only deletion, until it is in the
// target's place: a cleanup's open, which shares nothing, finds it live.
TEST(WindowsFiles, TheTemporaryIsLiveUntilItIsMoved) {
  ScratchDirectory dir;
  dir.write("STATS.DAT", "old\r\n");
  FaultInjectingCalls calls;
  std::vector<DWORD> refusals;
  calls.onReplace = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.path().filename() == "STATS.DAT") continue;
      HANDLE file = ::CreateFileW(entry.path().c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      refusals.push_back(file == INVALID_HANDLE_VALUE ? ::GetLastError() : 0);
      if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    }
  };
  save(calls, "STATS.DAT", "new\r\n");
  EXPECT_EQ(refusals, std::vector<DWORD>{ERROR_SHARING_VIOLATION});
  EXPECT_EQ(dir.read("STATS.DAT"), "new\r\n");
  EXPECT_EQ(dir.listing(), "STATS.DAT\n");
}

}  // namespace
