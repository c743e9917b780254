// A long log scanned in pieces on several threads at once, to exactly the
// counts of the scan on one thread: what a user or a file sees cannot tell
// the two apart.
//
// Implementation details. The log is cut into pieces of about pieceSize
// bytes. A piece begins only at a CR whose last character before it other
// than 0 is not an LF: such a CR ends a line whatever came before it, so the
// piece's reader starts there at a line's start, reads that CR as an empty
// line (which counts nothing) and takes an LF after it as the reader of the
// whole log would. Piece k begins at the first such CR in [k, k + 1) times
// pieceSize, or is empty when there is none, and ends where the next one
// that is not empty begins; the last reads to the end of the file, as the
// scan on one thread does for a log that grows while it is read. Only the
// bytes the log had when it was opened are looked at for a place to cut.
//
// Each piece counts into a table of its own, the minutes of slot 22 kept as
// a list in line order: the float additions of slot 22 depend on their
// order, so one thread, the caller's, adds the lists piece by piece to the
// value loaded, as the scan on one thread would, and sums the whole counts
// of every other slot, added once at the end. The first character 26 in
// file order ends the content, so the pieces after the one that holds it
// are dropped, and so is everything after the first piece whose scan
// failed: its failure is the run's. At most a window of pieces is under way
// or waiting to be merged, so memory stays bounded for any log: a piece
// ends within a line after its pieceSize bytes (every CR that ends a line
// that is not empty is a place to cut), and its minute list is at most one
// entry per line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "analyzer/line_matcher.h"
#include "analyzer/stat_table.h"
#include "platform/files.h"

namespace analyzer {

struct ScanSpread {
  static constexpr int kMostThreads = 8;
  static constexpr std::uint64_t kPieceSize = 1 << 20;
  // Below this a log takes a few milliseconds on one thread, about what
  // starting the others costs.
  static constexpr std::uint64_t kThreshold = 8 << 20;

  // 1: the scan on one thread, whatever the log's length.
  int threads = 1;
  // A log longer than threshold bytes is scanned in pieces.
  std::uint64_t threshold = kThreshold;
  // At most 8 MiB, so that a piece's counts stay exact in its own floats.
  std::uint64_t pieceSize = kPieceSize;
  // For tests: the kernel of every matcher, instead of fastestKernel().
  std::optional<SearchKernel> kernel;
};

// The processors this run may use, at most kMostThreads; LOGTALLY_THREADS,
// when it holds a number from 1 on, sets the most instead.
ScanSpread hostScanSpread();

// Whether a log of length bytes is scanned in pieces.
inline bool scansInPieces(const ScanSpread& spread, std::uint64_t length) {
  return spread.threads > 1 && length > spread.threshold;
}

// Counts every line of log, in pieces on spread.threads threads, into table;
// after each piece is merged, progress(the characters of its lines, line
// ends left out), in file order. A failure of any piece's scan is raised
// here, the first in file order.
// REQUIRES: log opened at its start, length its length then.
void scanLogInPieces(platform::InputFile& log, std::uint64_t length, const ScanSpread& spread,
                     StatTable& table, const std::function<void(std::uint64_t)>& progress);

}  // namespace analyzer
