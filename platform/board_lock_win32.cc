// Implementation details: the lock is LockFileEx on byte 0 of the lock file,
// through a handle opened for reading and writing that shares reading and
// writing with the other runs. Where the statistics file leads is asked of
// Windows itself (GetFinalPathNameByHandleW), so that every spelling of the
// board's path, through any link, junction, subst or drive letter, meets at
// one file; under Wine, whose locks are POSIX record locks, a Linux run's
// lock of the same byte excludes it too. The lock goes with the handle, so a
// killed run leaves none behind. The first try does not wait, so that a wait
// can be shown; the wait goes on in steps of a tenth of a second.
#include "platform/board_lock_win32.h"

#include <windows.h>

#include <utility>

#include "platform/board_lock.h"
#include "platform/dos_path_win32.h"
#include "platform/failure.h"
#include "platform/files_win32.h"
#include "platform/temporary_names.h"

namespace platform {
namespace {

constexpr std::chrono::milliseconds kWaitStep{100};
constexpr std::uint32_t kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The final path of what path names, opened for no access, so that no
// sharing refuses it; false with the error where it cannot be opened.
bool finalPathOf(SystemCalls& calls, const std::wstring& path, std::wstring& final) {
  Handle file =
      calls.createFile(path.c_str(), 0, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (file == kInvalidHandle) return false;
  bool found = calls.finalPathName(file, final);
  DWORD error = ::GetLastError();
  calls.closeHandle(file);
  ::SetLastError(error);
  return found;
}

[[noreturn]] void raiseTooManyFiles() { raise(ErrorMessage::TooManyFiles); }

// What one try at the lock found.
enum class Try { Taken, Held, Unusable };

// Opens the lock file, or makes it, hidden, where there is none and use
// allows, and tries its lock once. file stays open from one try to the next.
Try tryLock(SystemCalls& calls, const std::wstring& path, LockFileUse use, Handle& file) {
  if (file == kInvalidHandle) {
    bool create = use == LockFileUse::CreateIfMissing;
    file = calls.createFile(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE,
                            create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_HIDDEN);
    if (file == kInvalidHandle) {
      DWORD error = ::GetLastError();
      if (error == ERROR_TOO_MANY_OPEN_FILES) raiseTooManyFiles();
      // One who holds it open sharing nothing holds the board as a run would.
      if (error == ERROR_SHARING_VIOLATION) return Try::Held;
      // A lock file this account may not write: the board is not its to change.
      if (create && calls.getFileAttributes(path.c_str()) != kInvalidAttributes) {
        raise(ErrorMessage::PermissionDenied);
      }
      // None, and a directory that takes none: as on a disk without locks.
      return Try::Unusable;
    }
  }
  if (calls.lockFile(file)) return Try::Taken;
  DWORD error = ::GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return Try::Held;
  calls.closeHandle(std::exchange(file, kInvalidHandle));
  return Try::Unusable;
}

}  // namespace

void BoardLock::release() {
  if (handle_ == kNoLock) return;
  Handle file = std::exchange(handle_, kNoLock);
  calls_->unlockFile(file);
  calls_->closeHandle(file);
}

std::wstring boardLockPath(SystemCalls& calls, std::string_view statsDosPath) {
  const std::wstring target = resolveWindowsPath(statsDosPath);
  std::wstring final;
  if (finalPathOf(calls, target, final)) {
    return directoryOf(final) + lockFileName<wchar_t>(nameOf(final));
  }
  DWORD error = ::GetLastError();
  if (error == ERROR_TOO_MANY_OPEN_FILES) raiseTooManyFiles();
  if (error != ERROR_FILE_NOT_FOUND) return L"";
  // No statistics file yet (the first tallyclear): beside the one to come.
  std::wstring directory = directoryOf(target);
  if (directory.empty() || directory.back() == L':') directory += L'.';
  if (!finalPathOf(calls, directory, final)) {
    if (::GetLastError() == ERROR_TOO_MANY_OPEN_FILES) raiseTooManyFiles();
    return L"";
  }
  if (final.back() != L'\\') final += L'\\';
  return final + lockFileName<wchar_t>(nameOf(target));
}

BoardLock lockBoard(SystemCalls& calls, std::string_view statsDosPath,
                    std::chrono::milliseconds wait, const BoardWaitDisplay& display,
                    LockFileUse use) {
  const std::wstring target = resolveWindowsPath(statsDosPath);
  const std::wstring path = boardLockPath(calls, statsDosPath);
  if (path.empty()) return BoardLock();  // the load reports what is wrong with the path

  Handle file = kInvalidHandle;
  Try outcome = tryLock(calls, path, use, file);
  if (outcome == Try::Held) {
    display(true);
    struct WaitEnds {
      const BoardWaitDisplay& display;
      ~WaitEnds() { display(false); }
    } ends{display};
    for (auto waited = std::chrono::milliseconds::zero(); outcome == Try::Held && waited < wait;
         waited += kWaitStep) {
      calls.sleep(static_cast<std::uint32_t>(kWaitStep.count()));
      outcome = tryLock(calls, path, use, file);
    }
  }
  if (outcome == Try::Held) {
    if (file != kInvalidHandle) calls.closeHandle(file);
    raise(ErrorMessage::PermissionDenied);
  }
  if (outcome == Try::Unusable) return BoardLock();
  BoardLock lock(calls, file);
  if (use == LockFileUse::CreateIfMissing) removeLeftoverTemporaries(calls, target);
  return lock;
}

}  // namespace platform
