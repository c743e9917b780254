/*
 * Rewrites the statistics file with a pair of zeros for each slot, once the configuration has
 * named the file and the board lock is held. The stages run under atStep, each with its step
 * label. A platform::Failure from one of them goes to fatalError, whose result becomes the return
 * value.
 */
#include "tallyclear/reset.h"

#include <cstdint>

#include "board/banner.h"
#include "board/names.h"
#include "board/stats_file.h"
#include "platform/board_lock.h"
#include "platform/failure.h"
#include "platform/root_paths.h"
#include "tallyclear/step_labels.h"
#include "textio/config.h"
#include "textio/fatal_error.h"
#include "textio/text_writer.h"

namespace tallyclear {

using platform::atStep;

int runTallyclear(platform::Host& host) {
  try {
    atStep(kBannerStep, [&] { board::showBanner(host.console); });
    textio::Config config = atStep(kConfigStep, [&] {
      return textio::readConfig(host.calls, board::kConfigFileName,
                                platform::ReadCheck::Configuration);
    });
    // Released as the run ends, and on a failure before the report's key wait.
    platform::BoardLock lock = atStep(kBoardLockStep, [&] {
      // Comes before the lock and the open, so a refusal here leaves the statistics file as it
      // was.
      platform::refuseRootRunLedByOthers(host.calls, {config.statsPath});
      return platform::lockBoard(
          host.calls, config.statsPath, host.boardLockWait, [&](bool waiting) {
            if (waiting) {
              host.console.writeLine(platform::kBoardWaitText, platform::LineKind::Message);
            }
          });
    });
    atStep(kWriteStep, [&] {
      textio::TextWriter writer = textio::openForWriting(host.calls, config.statsPath);
      // Slots count from 1 up to and including kSlotCount.
      for (int slot = 1; slot <= board::kSlotCount; ++slot) {
        board::writeSlotLine(writer, std::int16_t{0}, std::int16_t{0});
      }
      // Closes while the lock is still held.
      atStep(kCloseStep, [&] { writer.close(); });
    });
    host.console.flush();
    return 0;
  } catch (const platform::Failure& failure) {
    return textio::fatalError(host, failure, board::kModuleName);
  }
}

}  // namespace tallyclear
