// How far a scan has read, told to whoever shows it. The scan reports the
// bytes read after every line; the one it reports to says for which counts
// ahead nothing it shows would change, and the scan leaves those reports out
// without a call.
#pragma once

#include <cstdint>
#include <functional>

namespace scan {

struct ScanProgress {
  // Shows bytesRead of a log of totalLength bytes and sets the stretch below;
  // empty where nobody looks.
  std::function<void(std::uint64_t bytesRead, std::uint64_t totalLength)> report;
  // Byte counts from unchangedFrom up to below unchangedBelow (of a log of
  // unchangedTotal bytes) show the same as now: the scan reports after every
  // line, and most lines need no division to know that.
  std::uint64_t unchangedFrom = 0;
  std::uint64_t unchangedBelow = 0;
  std::uint64_t unchangedTotal = 0;
};

// True when a report would change nothing shown: the caller of a line-by-line
// scan may then leave it out.
inline bool progressUnchanged(const ScanProgress& progress, std::uint64_t bytesRead,
                              std::uint64_t totalLength) {
  return bytesRead >= progress.unchangedFrom && bytesRead < progress.unchangedBelow &&
         totalLength == progress.unchangedTotal;
}

// Reports bytesRead of totalLength unless nothing shown would change.
inline void reportProgress(ScanProgress& progress, std::uint64_t bytesRead,
                           std::uint64_t totalLength) {
  if (progressUnchanged(progress, bytesRead, totalLength) || !progress.report) return;
  progress.report(bytesRead, totalLength);
}

}  // namespace scan
