// The seam between the programs and the Windows file system: the Win32 calls
// that open, read, write, replace, list and lock files, one method each, so
// that tests can make any of them fail with a chosen error at a chosen call.
// The methods keep the Win32 contracts: a failure value (false,
// kInvalidHandle, kInvalidAttributes) with the error in GetLastError().
// Paths are UTF-16. windows.h stays out of this header, which the portable
// layers include through system_calls.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

using Handle = void*;  // a Win32 HANDLE
inline Handle const kInvalidHandle = reinterpret_cast<Handle>(static_cast<std::intptr_t>(-1));
inline constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFF;  // INVALID_FILE_ATTRIBUTES

// What GetFileType and GetFileInformationByHandle tell of an open handle.
struct OpenFileFacts {
  bool onDisk = false;  // a file on a disk, not a device, pipe or console
  std::uint32_t attributes = 0;
  std::uint64_t size = 0;
  std::uint64_t lastWriteTime = 0;  // a FILETIME: 100 ns steps since 1601-01-01 UTC
};

class SystemCalls {
 public:
  virtual ~SystemCalls() = default;

  // CreateFileW.
  virtual Handle createFile(const wchar_t* path, std::uint32_t access, std::uint32_t share,
                            std::uint32_t disposition, std::uint32_t flagsAndAttributes);
  // GetFileType, then GetFileInformationByHandle for a file on a disk.
  virtual bool fileFacts(Handle file, OpenFileFacts& facts);
  virtual std::uint32_t getFileAttributes(const wchar_t* path);
  virtual bool setFileAttributes(const wchar_t* path, std::uint32_t attributes);
  virtual bool readFile(Handle file, void* buffer, std::uint32_t count, std::uint32_t& done);
  virtual bool writeFile(Handle file, const void* bytes, std::uint32_t count, std::uint32_t& done);
  virtual bool flushFileBuffers(Handle file);
  virtual bool closeHandle(Handle object);
  virtual bool moveFileEx(const wchar_t* from, const wchar_t* to, std::uint32_t flags);
  virtual bool deleteFile(const wchar_t* path);
  // The names in a directory (FindFirstFileW, FindNextFileW), "." and ".."
  // left out.
  virtual bool listDirectory(const wchar_t* directory, std::vector<std::wstring>& names);
  // The pause between attempts at a replace that another program holds up.
  virtual void sleep(std::uint32_t milliseconds);
  // GetFullPathNameW, then GetLongPathNameW where the file or its directory
  // exists, so that a path names its file in one way only.
  virtual bool fullPathName(const wchar_t* path, std::wstring& full);
  // CreateMutexW, not owned, open to every account on the machine; null on failure.
  virtual Handle createMutex(const wchar_t* name);
  // WaitForSingleObject: WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT or WAIT_FAILED.
  virtual std::uint32_t waitForSingleObject(Handle object, std::uint32_t milliseconds);
  virtual bool releaseMutex(Handle mutex);
};

// What a board lock holds: the named mutex, owned.
using LockHandle = Handle;
inline constexpr LockHandle kNoLock = nullptr;

// The real host calls.
SystemCalls& hostSystemCalls();

}  // namespace platform
