// Files as the programs see them: an input file read in blocks, and an output
// file that replaces its target only when it is committed. Both are opened by
// DOS path (see dos_path.h); every host error is raised as a Failure with the
// DOS message for its cause.
//
// An output file is saved crash-safely: the bytes go to a temporary in the
// target's own directory, which commit() syncs and renames over the target and
// then syncs the directory (on Windows: flushes it, gives it the target's
// attributes and moves it over the target, written through). Until commit()
// the target is untouched; an output file destroyed without commit() removes
// its temporary, and so does a run stopped by a signal or, on Windows, a
// console control event (see interruption.h). Where no temporary can be
// created although the target itself is writable (a writable file in a
// read-only directory), the target is written in place instead, and then
// what was written stays when the file is destroyed.
//
// A temporary is named as temporary_names.h says. The marker lets a later
// run tell the leftovers of a killed run from an operator's own files. On
// POSIX the writer holds flock on its temporary from its creation until
// after the rename, so that no other run's cleanup removes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system_calls.h"
#include "platform/temporary_names.h"

namespace platform {

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to count bytes; 0 at the end of the file.
  virtual std::size_t read(char* buffer, std::size_t count) = 0;
  // Reads up to count bytes from offset on, fewer only at the end of the
  // file; the read position of read() stays where it is. Several threads
  // may read at once, each at its own offset.
  virtual std::size_t readAt(char* buffer, std::size_t count, std::uint64_t offset) = 0;
  // The size of the file in bytes when it was opened.
  virtual std::uint64_t size() const = 0;
  // When the file was last written, in seconds since 1970-01-01 UTC, as the
  // host told it when the file was opened; nothing for a file that has no
  // such time (one in memory).
  virtual std::optional<std::int64_t> modificationTime() const { return std::nullopt; }
};

class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual void write(const char* bytes, std::size_t count) = 0;
  // Makes what was written the target's content. Called once, last.
  virtual void commit() = 0;
};

// What a run by root checks before it reads a file (root_paths.h). Runs by
// anyone else, and every run on Windows, read as with None.
enum class ReadCheck : std::uint8_t {
  None,  // a file that decides nothing of where the run writes: the activity log
  // The file and the path to it: nobody but root may change either.
  Configuration,
  // A file the run replaces: the path to it, as its save checks it.
  Target,
};

// Opens an existing regular file for reading.
std::unique_ptr<InputFile> openInputFile(SystemCalls& calls, std::string_view dosPath,
                                         ReadCheck check = ReadCheck::None);

// What a save may do with the temporaries that killed runs left beside its
// target. Only a run that holds the board lock may remove them: without it, a
// live run may own them.
enum class Leftovers : std::uint8_t { Keep, Remove };

// Starts the crash-safe save of the file at dosPath.
std::unique_ptr<OutputFile> createOutputFile(SystemCalls& calls, std::string_view dosPath,
                                             Leftovers leftovers = Leftovers::Keep);

// The same save of a file named by a host path (UTF-8 on Windows) rather
// than a DOS one: no drive is dropped and no name is matched, but the path's
// links are followed as a DOS path's are. For what a user names on a command
// line.
std::unique_ptr<OutputFile> createHostOutputFile(SystemCalls& calls, const std::string& hostPath,
                                                 Leftovers leftovers = Leftovers::Keep);

// In-memory files, for tests and for work that needs no disk. A read gives
// at most chunk bytes, as a pipe or a slow disk may.
std::unique_ptr<InputFile> memoryInputFile(std::string bytes, std::size_t chunk = SIZE_MAX);
// Appends to target as written; commit() does nothing more.
std::unique_ptr<OutputFile> memoryOutputFile(std::string& target);

}  // namespace platform
