#include "platform/system_calls_win32.h"

#include <windows.h>

namespace platform {

Handle SystemCalls::createFile(const wchar_t* path, std::uint32_t access, std::uint32_t share,
                               std::uint32_t disposition, std::uint32_t flagsAndAttributes) {
  return ::CreateFileW(path, access, share, nullptr, disposition, flagsAndAttributes, nullptr);
}

bool SystemCalls::fileFacts(Handle file, OpenFileFacts& facts) {
  DWORD type = ::GetFileType(file);
  if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) return false;
  facts = OpenFileFacts{};
  if (type != FILE_TYPE_DISK) return true;
  BY_HANDLE_FILE_INFORMATION information;
  if (!::GetFileInformationByHandle(file, &information)) return false;
  facts.onDisk = true;
  facts.attributes = information.dwFileAttributes;
  facts.size =
      (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  facts.lastWriteTime =
      (static_cast<std::uint64_t>(information.ftLastWriteTime.dwHighDateTime) << 32) |
      information.ftLastWriteTime.dwLowDateTime;
  return true;
}

std::uint32_t SystemCalls::getFileAttributes(const wchar_t* path) {
  return ::GetFileAttributesW(path);
}

bool SystemCalls::setFileAttributes(const wchar_t* path, std::uint32_t attributes) {
  return ::SetFileAttributesW(path, attributes);
}

bool SystemCalls::readFile(Handle file, void* buffer, std::uint32_t count, std::uint32_t& done) {
  DWORD n = 0;
  bool ok = ::ReadFile(file, buffer, count, &n, nullptr);
  done = n;
  return ok;
}

bool SystemCalls::readFileAt(Handle file, void* buffer, std::uint32_t count, std::uint64_t offset,
                             std::uint32_t& done) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD n = 0;
  bool ok = ::ReadFile(file, buffer, count, &n, &at);
  if (!ok && ::GetLastError() == ERROR_HANDLE_EOF) ok = true;
  done = n;
  return ok;
}

bool SystemCalls::writeFile(Handle file, const void* bytes, std::uint32_t count,
                            std::uint32_t& done) {
  DWORD n = 0;
  bool ok = ::WriteFile(file, bytes, count, &n, nullptr);
  done = n;
  return ok;
}

bool SystemCalls::flushFileBuffers(Handle file) { return ::FlushFileBuffers(file); }

bool SystemCalls::closeHandle(Handle object) { return ::CloseHandle(object); }

bool SystemCalls::moveFileEx(const wchar_t* from, const wchar_t* to, std::uint32_t flags) {
  return ::MoveFileExW(from, to, flags);
}

bool SystemCalls::deleteFile(const wchar_t* path) { return ::DeleteFileW(path); }

bool SystemCalls::listDirectory(const wchar_t* directory, std::vector<std::wstring>& names) {
  std::wstring pattern = directory;
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/' &&
      pattern.back() != L':') {
    pattern += L'\\';
  }
  pattern += L'*';
  names.clear();
  WIN32_FIND_DATAW entry;
  HANDLE search = ::FindFirstFileW(pattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    // The root of a drive has no "." and "..", so an empty one has no entry at all.
    return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  }
  do {
    std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(std::move(name));
  } while (::FindNextFileW(search, &entry));
  DWORD error = ::GetLastError();
  ::FindClose(search);
  ::SetLastError(error);
  return error == ERROR_NO_MORE_FILES;
}

void SystemCalls::sleep(std::uint32_t milliseconds) { ::Sleep(milliseconds); }

bool SystemCalls::finalPathName(Handle file, std::wstring& path) {
  DWORD size = MAX_PATH;
  for (int attempt = 0; attempt < 4; ++attempt) {
    path.assign(size, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(file, path.data(), size,
                                               FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return false;
    if (length < size) {
      path.resize(length);
      return true;
    }
    size = length + 1;
  }
  ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
  return false;
}

bool SystemCalls::lockFile(Handle file) {
  OVERLAPPED at{};
  return ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
}

bool SystemCalls::unlockFile(Handle file) {
  OVERLAPPED at{};
  return ::UnlockFileEx(file, 0, 1, 0, &at);
}

bool SystemCalls::deleteOnClose(Handle file) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

bool SystemCalls::runsUnderWine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

SystemCalls& hostSystemCalls() {
  static SystemCalls calls;
  return calls;
}

}  // namespace platform
