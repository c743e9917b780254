#include "analyzer/piece_scan.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "analyzer/line_rules.h"
#include "analyzer/reader_lines.h"
#include "board/slots.h"
#include "platform/processor.h"
#include "textio/text_reader.h"

namespace analyzer {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kEndOfFileMark = 26;
constexpr int kNothingBefore = -1;  // the file's start: no character before
constexpr int kNotReadYet = -2;     // what stands before has not been looked at
// What a piece's reader takes in first past the place where its end may
// come: the end is usually within the line there.
constexpr std::size_t kReadPastCut = 4096;

// The last character other than 0 of bytes[0, count), or before when all are 0.
int lastVisible(const char* bytes, std::size_t count, int before) {
  std::size_t i = count;
  // Eight zeros a step through a run of them.
  for (std::uint64_t word = 0; i >= 8; i -= 8) {
    std::memcpy(&word, bytes + i - 8, sizeof word);
    if (word != 0) break;
  }
  for (; i > 0; --i) {
    if (bytes[i - 1] != 0) return static_cast<unsigned char>(bytes[i - 1]);
  }
  return before;
}

// The first place in bytes[from, count) where a piece may begin: a CR whose
// last character before it other than 0 is not an LF; count when there is
// none. before() stands for what came ahead of bytes[0], asked only where
// all before a CR are zeros.
template <typename Before>
std::size_t findCut(const char* bytes, std::size_t from, std::size_t count, Before before) {
  while (from < count) {
    const void* found = std::memchr(bytes + from, kCr, count - from);
    if (found == nullptr) return count;
    auto cr = static_cast<std::size_t>(static_cast<const char*>(found) - bytes);
    int last = lastVisible(bytes, cr, kNotReadYet);
    if ((last == kNotReadYet ? before() : last) != kLf) return cr;
    from = cr + 1;
  }
  return count;
}

// The last character other than 0 before offset, reading back from there.
int visibleBefore(platform::InputFile& log, std::uint64_t offset) {
  std::array<char, 4096> chunk;
  while (offset > 0) {
    std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), offset));
    offset -= ask;
    std::size_t got = log.readAt(chunk.data(), ask, offset);
    int found = lastVisible(chunk.data(), got, kNothingBefore);
    if (found != kNothingBefore) return found;
  }
  return kNothingBefore;
}

// Where piece `piece` begins, or nothing for an empty one.
std::optional<std::uint64_t> pieceBegin(platform::InputFile& log, std::uint64_t length,
                                        std::uint64_t pieceSize, std::uint64_t piece) {
  if (piece == 0) return 0;
  std::uint64_t at = piece * pieceSize;
  const std::uint64_t end = std::min(length, at + pieceSize);
  // Read back only for a CR that has nothing but zeros before it in the
  // piece: a log of zeros would otherwise be read back from every piece.
  const std::uint64_t begin = at;
  int before = kNotReadYet;
  auto resolvedBefore = [&] {
    if (before == kNotReadYet) before = visibleBefore(log, begin);
    return before;
  };
  // The place is nearly always in the first line; a piece of one long line
  // is looked through in larger reads.
  std::vector<char> chunk(kReadPastCut);
  while (at < end) {
    std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), end - at));
    std::size_t got = log.readAt(chunk.data(), ask, at);
    if (chunk.size() < 16 * kReadPastCut) chunk.resize(2 * chunk.size());
    if (got == 0) break;
    std::size_t cut = findCut(chunk.data(), 0, got, resolvedBefore);
    if (cut < got) return at + cut;
    before = lastVisible(chunk.data(), got, before);
    at += got;
  }
  return std::nullopt;
}

// One piece's bytes, as its reader takes them in: from its first byte on,
// up to the first place to cut from cutsFrom on (below the log's length
// when opened), or to the end of the file.
class PieceFile final : public platform::InputFile {
 public:
  PieceFile(platform::InputFile& log, std::uint64_t begin, std::uint64_t cutsFrom,
            std::uint64_t cutsBelow)
      : log_(log), offset_(begin), cutsFrom_(cutsFrom), cutsBelow_(cutsBelow) {}

  std::size_t read(char* buffer, std::size_t count) override {
    if (ended_) return 0;
    // Up to where a cut may come, then a little at a time, twice as much
    // each time: the next piece's bytes are read once, by its own reader,
    // and a failure there is its; a line that goes on for long is read in
    // whole blocks again.
    std::size_t ask = count;
    if (offset_ < cutsFrom_) {
      ask = static_cast<std::size_t>(std::min<std::uint64_t>(count, cutsFrom_ - offset_));
    } else {
      ask = std::min(count, pastCut_);
      pastCut_ = std::min(count, 2 * pastCut_);
    }
    std::size_t got = log_.readAt(buffer, ask, offset_);
    if (offset_ + got > cutsFrom_ && offset_ < cutsBelow_) {
      std::size_t from = cutsFrom_ > offset_ ? static_cast<std::size_t>(cutsFrom_ - offset_) : 0;
      std::size_t below =
          static_cast<std::size_t>(std::min<std::uint64_t>(got, cutsBelow_ - offset_));
      std::size_t cut = findCut(buffer, from, below, [this] { return before_; });
      if (cut < below) {
        got = cut;
        ended_ = true;
      }
    }
    if (std::memchr(buffer, kEndOfFileMark, got) != nullptr) holdsEndMark_ = true;
    before_ = lastVisible(buffer, got, before_);
    offset_ += got;
    return got;
  }
  std::size_t readAt(char* buffer, std::size_t count, std::uint64_t offset) override {
    return log_.readAt(buffer, count, offset);
  }
  std::uint64_t size() const override { return log_.size(); }
  // Whether the bytes read hold a character 26, which ends the log's content.
  bool holdsEndMark() const { return holdsEndMark_; }

 private:
  platform::InputFile& log_;
  std::uint64_t offset_;
  std::uint64_t cutsFrom_;
  std::uint64_t cutsBelow_;
  std::size_t pastCut_ = kReadPastCut;
  int before_ = kNothingBefore;
  bool ended_ = false;
  bool holdsEndMark_ = false;
};

// What a piece counted, waiting to be merged in file order.
struct PieceCounts {
  bool done = false;
  std::array<std::uint64_t, kSlotCount + 1> ones{};
  std::vector<std::uint16_t> minutes;
  std::uint64_t lineCharacters = 0;
  bool endsContent = false;
  std::exception_ptr failure;
};

struct PieceWork {
  PieceWork(platform::InputFile& log, std::uint64_t length, const ScanSpread& spread,
            std::uint64_t pieces, std::size_t window)
      : log(log), length(length), spread(spread), pieces(pieces), window(window), slots(window) {}

  platform::InputFile& log;
  std::uint64_t length;
  const ScanSpread& spread;
  std::uint64_t pieces;
  std::size_t window;
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t nextPiece = 0;
  std::uint64_t merged = 0;
  bool stopping = false;
  std::vector<PieceCounts> slots;  // piece k in slots[k % window]
};

void countPiece(PieceWork& work, LineMatcher& matcher, std::uint64_t piece, PieceCounts& counts) {
  std::optional<std::uint64_t> begin =
      pieceBegin(work.log, work.length, work.spread.pieceSize, piece);
  if (!begin) return;
  bool last = piece + 1 == work.pieces;
  auto file = std::make_unique<PieceFile>(work.log, *begin, (piece + 1) * work.spread.pieceSize,
                                          last ? 0 : work.length);
  PieceFile& pieceFile = *file;
  textio::TextReader reader(std::move(file));
  StatTable table;
  matcher.minutesInOrder = &counts.minutes;
  startMatching(matcher, table);
  if (work.spread.kernel) matcher.kernel = *work.spread.kernel;
  matchReaderLines(
      matcher, reader, [&] { counts.lineCharacters += matcher.bufferedLength; },
      [&] { counts.lineCharacters += matcher.lineLength; });
  finishMatching(matcher);
  // Whole numbers below 2^24: a piece has fewer lines than that.
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    counts.ones[slot] = static_cast<std::uint64_t>(table.monthCount[slot]);
  }
  counts.endsContent = pieceFile.holdsEndMark();
}

void countPieces(PieceWork& work) {
  LineMatcher matcher;
  for (;;) {
    std::uint64_t piece;
    {
      std::unique_lock lock(work.mutex);
      work.changed.wait(lock, [&] {
        return work.stopping || work.nextPiece >= work.pieces ||
               work.nextPiece < work.merged + work.window;
      });
      if (work.stopping || work.nextPiece >= work.pieces) return;
      piece = work.nextPiece++;
    }
    PieceCounts counts;
    try {
      countPiece(work, matcher, piece, counts);
    } catch (...) {
      counts.failure = std::current_exception();
    }
    counts.done = true;
    {
      std::lock_guard lock(work.mutex);
      work.slots[piece % work.window] = std::move(counts);
    }
    work.changed.notify_all();
  }
}

// The threads of a scan, stopped and joined however the merge ends.
struct PieceThreads {
  PieceWork& work;
  std::vector<std::thread> threads;
  ~PieceThreads() {
    {
      std::lock_guard lock(work.mutex);
      work.stopping = true;
    }
    work.changed.notify_all();
    for (std::thread& thread : threads) thread.join();
  }
};

}  // namespace

ScanSpread hostScanSpread() {
  ScanSpread spread;
  spread.threads = std::min(platform::usableProcessors(), ScanSpread::kMostThreads);
  if (const char* asked = std::getenv("LOGTALLY_THREADS")) {
    char* end = nullptr;
    long threads = std::strtol(asked, &end, 10);
    if (end != asked && *end == '\0' && threads >= 1) {
      spread.threads = static_cast<int>(std::min<long>(threads, ScanSpread::kMostThreads));
    }
  }
  return spread;
}

void scanLogInPieces(platform::InputFile& log, std::uint64_t length, const ScanSpread& spread,
                     StatTable& table, const std::function<void(std::uint64_t)>& progress) {
  const std::uint64_t pieceSize = std::clamp<std::uint64_t>(spread.pieceSize, 1, 8 << 20);
  ScanSpread used = spread;
  used.pieceSize = pieceSize;
  const std::uint64_t pieces = std::max<std::uint64_t>(1, (length + pieceSize - 1) / pieceSize);
  const auto threads = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(static_cast<std::uint64_t>(spread.threads), 1, pieces));
  PieceWork work(log, length, used, pieces, threads + 2);
  std::array<std::uint64_t, kSlotCount + 1> ones{};
  float hours = table.monthCount[board::kHoursOnLineSlot];
  {
    PieceThreads running{work, {}};
    for (std::size_t i = 0; i < threads; ++i) {
      running.threads.emplace_back([&work] { countPieces(work); });
    }
    for (std::uint64_t piece = 0; piece < pieces; ++piece) {
      PieceCounts counts;
      {
        std::unique_lock lock(work.mutex);
        PieceCounts& slot = work.slots[piece % work.window];
        work.changed.wait(lock, [&] { return slot.done; });
        counts = std::move(slot);
        slot = PieceCounts();
      }
      if (counts.failure) std::rethrow_exception(counts.failure);
      for (std::uint16_t minutes : counts.minutes) hours = addMinuteCount(hours, minutes);
      table.monthCount[board::kHoursOnLineSlot] = hours;
      for (int slot = 1; slot <= kSlotCount; ++slot) ones[slot] += counts.ones[slot];
      progress(counts.lineCharacters);
      if (counts.endsContent) break;
      {
        std::lock_guard lock(work.mutex);
        work.merged = piece + 1;
      }
      work.changed.notify_all();
    }
  }
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    if (slot == board::kHoursOnLineSlot) continue;
    table.monthCount[slot] = addOneRepeatedly(table.monthCount[slot], ones[slot]);
  }
}

}  // namespace analyzer
