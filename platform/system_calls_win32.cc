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

namespace {

// A Win32 call that fills a buffer and returns the length it needed.
template <class Fill>
bool fillString(std::wstring& text, Fill&& fill) {
  DWORD size = 260;
  for (int attempt = 0; attempt < 4; ++attempt) {
    text.assign(size, L'\0');
    DWORD length = fill(text.data(), size);
    if (length == 0) return false;
    if (length < size) {
      text.resize(length);
      return true;
    }
    size = length + 1;
  }
  return false;
}

}  // namespace

bool SystemCalls::fullPathName(const wchar_t* path, std::wstring& full) {
  if (!fillString(full, [&](wchar_t* buffer, DWORD size) {
        return ::GetFullPathNameW(path, size, buffer, nullptr);
      })) {
    return false;
  }
  std::wstring longer;
  if (fillString(longer, [&](wchar_t* buffer, DWORD size) {
        return ::GetLongPathNameW(full.c_str(), buffer, size);
      })) {
    full = longer;
    return true;
  }
  // A file still to be made: its directory's long name, and the name as given.
  std::size_t slash = full.find_last_of(L'\\');
  if (slash == std::wstring::npos) return true;
  std::wstring directory = full.substr(0, slash + 1);
  if (fillString(longer, [&](wchar_t* buffer, DWORD size) {
        return ::GetLongPathNameW(directory.c_str(), buffer, size);
      })) {
    if (!longer.empty() && longer.back() != L'\\') longer += L'\\';
    full = longer + full.substr(slash + 1);
  }
  return true;
}

Handle SystemCalls::createMutex(const wchar_t* name) {
  // No access list: a run of another account (the Task Scheduler's) may wait
  // on the same mutex.
  SECURITY_DESCRIPTOR descriptor;
  ::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  ::SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
  return ::CreateMutexW(&attributes, FALSE, name);
}

std::uint32_t SystemCalls::waitForSingleObject(Handle object, std::uint32_t milliseconds) {
  return ::WaitForSingleObject(object, milliseconds);
}

bool SystemCalls::releaseMutex(Handle mutex) { return ::ReleaseMutex(mutex); }

SystemCalls& hostSystemCalls() {
  static SystemCalls calls;
  return calls;
}

}  // namespace platform
