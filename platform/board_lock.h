// One run at a time per board. Each run of either program holds the board
// lock from before it first reads or writes the statistics file until its
// last file is written and closed, so that runs started together on several
// nodes, or a tallyclear during a tally, give what the same runs give one
// after the other.
//
// The lock is a lock on the board's lock file, .STATS.DAT.logtally.lock
// (lockFileName in temporary_names.h), which stands beside the statistics
// file's final target (symbolic links followed, as the save follows them)
// under the name the statistics file has on disk. So every path to the board
// finds the same lock, whatever the configuration's spelling, and it outlives
// the save's rename. Taking it needs the file open for writing: only those
// who may write the statistics file, by its mode bits or its ACL, get read
// and write on it, so a reader cannot hold up the board's runs. The lock file
// is made once, with the statistics file's owner, group, mode and ACL for
// those, and then kept, never removed (a lock on a removed file locks
// nothing); it holds nothing, and a lock is never stale, as it dies with its
// process. A new lock file that cannot be given all of that is removed at
// once and the run fails, and the lock file's owner's run gives it again what
// the statistics file gives now.
//
// A directory that takes no new names and has no lock file yet, or a file
// system that has no such locks, gives a lock that is not held: the run goes
// on as it would without one. A lock file that is there but cannot be opened
// for writing means the run does not belong to the board: "Permission denied".
// What fails about the lock file is named on standard error.
//
// POSIX: an open-file-description lock on byte 0. Before a run by root
// touches anything, every directory and link that decides where it writes is
// checked (root_paths.h), and another account's lock file where others may
// make files is refused. Windows: LockFileEx on the same byte.
#pragma once

#include <chrono>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/system_calls.h"

namespace platform {

// What a run shows while another one holds the board.
inline constexpr std::string_view kBoardWaitText = "Waiting for another run";

// How long a run waits for another run that holds the board lock.
inline constexpr std::chrono::milliseconds kBoardLockWait{60'000};

// Held from lockBoard to the object's end.
class BoardLock {
 public:
  BoardLock() = default;
  BoardLock(SystemCalls& calls, LockHandle handle) : calls_(&calls), handle_(handle) {}
  BoardLock(BoardLock&& other) noexcept
      : calls_(other.calls_), handle_(std::exchange(other.handle_, kNoLock)) {}
  BoardLock& operator=(BoardLock&& other) noexcept {
    if (this != &other) {
      release();
      calls_ = other.calls_;
      handle_ = std::exchange(other.handle_, kNoLock);
    }
    return *this;
  }
  ~BoardLock() { release(); }

  bool held() const { return handle_ != kNoLock; }

 private:
  void release();

  SystemCalls* calls_ = nullptr;
  LockHandle handle_ = kNoLock;  // the host's: the open lock file
};

// Called with true when the wait for another run begins, with false when it
// ends, whether the lock was then taken or not.
using BoardWaitDisplay = std::function<void(bool waiting)>;

// What lockBoard may do about a lock file that is not there.
enum class LockFileUse : unsigned char {
  // A program that writes the board: the lock file is made when missing.
  CreateIfMissing,
  // A reader that must leave the board as it is: the lock is taken, waiting
  // as a run does, only when the lock file exists and opens for writing;
  // otherwise the lock returned is not held and nothing is refused. No
  // leftover is removed. A reader run by root goes without the lock: root
  // opens a file for writing only through a checked walk, which would refuse
  // every board that another account may change, and reading needs no lock,
  // since every save replaces its file by a rename.
  ExistingOnly,
};

// Takes the lock of the board whose statistics file is statsDosPath, waiting
// up to wait for a run that holds it, and then "Permission denied". No free
// handle for it is "Too many files"; a path that cannot be resolved fails as
// loading from it would. Once the lock is held, the temporaries that killed
// runs left beside the statistics file are removed.
BoardLock lockBoard(SystemCalls& calls, std::string_view statsDosPath,
                    std::chrono::milliseconds wait, const BoardWaitDisplay& display,
                    LockFileUse use = LockFileUse::CreateIfMissing);

}  // namespace platform
