// Implementation details: a named mutex in the Global\ namespace, so that
// runs in every session (the Task Scheduler's, a console's) meet at it, named
// after a hash of the statistics file's full path in upper case, as Windows
// compares names. A mutex belongs to the thread that waited for it and is
// given back by the same thread, the run's only one; one whose owner ended
// without giving it back (a killed run) comes as WAIT_ABANDONED, and is then
// this run's. The first try does not wait, so that a wait can be shown; the
// wait then goes on in steps of a tenth of a second up to its limit.
#include "platform/board_lock_win32.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/board_lock.h"
#include "platform/dos_path_win32.h"
#include "platform/failure.h"
#include "platform/files_win32.h"

namespace platform {
namespace {

constexpr std::chrono::milliseconds kWaitStep{100};

// The mutex's name for a full path: FNV-1a over its UTF-16 units.
std::wstring mutexName(const std::wstring& fullPath) {
  std::wstring upper(fullPath.size(), L'\0');
  int length = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, fullPath.data(),
                               static_cast<int>(fullPath.size()), upper.data(),
                               static_cast<int>(upper.size()), nullptr, nullptr, 0);
  upper.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  std::uint64_t hash = 0xCBF29CE484222325u;
  for (wchar_t unit : upper) {
    hash ^= static_cast<std::uint16_t>(unit);
    hash *= 0x100000001B3u;
  }
  constexpr wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring name = L"Global\\logtally-board-";
  for (int shift = 60; shift >= 0; shift -= 4) name += kDigits[(hash >> shift) & 15];
  return name;
}

bool acquired(std::uint32_t waited) { return waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED; }

}  // namespace

void BoardLock::release() {
  if (handle_ == kNoLock) return;
  Handle mutex = std::exchange(handle_, kNoLock);
  calls_->releaseMutex(mutex);
  calls_->closeHandle(mutex);
}

std::wstring boardLockName(SystemCalls& calls, std::string_view statsDosPath) {
  std::wstring full;
  if (!calls.fullPathName(resolveWindowsPath(statsDosPath).c_str(), full)) {
    raise(dosMessageOf(::GetLastError()));
  }
  return mutexName(full);
}

BoardLock lockBoard(SystemCalls& calls, std::string_view statsDosPath,
                    std::chrono::milliseconds wait, const BoardWaitDisplay& display,
                    LockFileUse use) {
  const std::wstring target = resolveWindowsPath(statsDosPath);
  Handle mutex = calls.createMutex(boardLockName(calls, statsDosPath).c_str());
  if (mutex == nullptr) {
    if (::GetLastError() == ERROR_TOO_MANY_OPEN_FILES) raise(ErrorMessage::TooManyFiles);
    return BoardLock();  // a mutex of the name that this account may not use: go on without
  }

  bool waiting = false;
  const auto giveUp = std::chrono::steady_clock::now() + wait;
  std::uint32_t waited = calls.waitForSingleObject(mutex, 0);
  while (waited == WAIT_TIMEOUT) {
    if (!waiting) display(true);
    waiting = true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        giveUp - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds::zero()) break;
    waited = calls.waitForSingleObject(
        mutex, static_cast<std::uint32_t>(std::min(left, kWaitStep).count()));
  }
  if (waiting) display(false);
  if (!acquired(waited)) {
    calls.closeHandle(mutex);
    if (waited == WAIT_TIMEOUT) raise(ErrorMessage::PermissionDenied);
    return BoardLock();  // a mutex that cannot be waited for: go on without
  }
  BoardLock lock(calls, mutex);
  if (use == LockFileUse::CreateIfMissing) removeLeftoverTemporaries(calls, target);
  return lock;
}

}  // namespace platform
