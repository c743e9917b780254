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
  // ReadFile at an offset given in an OVERLAPPED; false with ERROR_HANDLE_EOF
  // counts as the end of the file, done 0.
  virtual bool readFileAt(Handle file, void* buffer, std::uint32_t count, std::uint64_t offset,
                          std::uint32_t& done);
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
  // GetFinalPathNameByHandleW: the path of an open file or directory with
  // every link, junction, mapped drive and subst followed, and each name as
  // it stands on disk; a \\?\ path.
  virtual bool finalPathName(Handle file, std::wstring& path);
  // LockFileEx: an exclusive lock of byte 0, refused at once
  // (ERROR_LOCK_VIOLATION) where another handle holds it.
  virtual bool lockFile(Handle file);
  virtual bool unlockFile(Handle file);
  // SetFileInformationByHandle with FileDispositionInfo: the file goes when
  // its last handle is closed.
  virtual bool deleteOnClose(Handle file);
  // Whether ntdll is Wine's (it exports wine_get_version).
  virtual bool runsUnderWine();
};

// What a board lock holds: the lock file, its byte 0 locked.
using LockHandle = Handle;
inline constexpr LockHandle kNoLock = nullptr;

// The real host calls.
SystemCalls& hostSystemCalls();

}  // namespace platform
