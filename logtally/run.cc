#include "logtally/run.h"

#include "board/history.h"
#include "board/names.h"
#include "bulletin/activity_page.h"
#include "bulletin/summary_page.h"
#include "logtally/progress_display.h"
#include "logtally/step_labels.h"
#include "logtally/table_steps.h"
#include "platform/board_lock.h"
#include "platform/failure.h"
#include "platform/root_paths.h"
#include "scan/scanner.h"
#include "textio/config.h"
#include "textio/fatal_error.h"
#include "textio/text_writer.h"

namespace logtally {

using platform::atStep;

namespace {

// The board is this run's from before the load to after the save. A wait for
// another run shows on the status line; the scan's text comes back after it.
platform::BoardLock lockTheBoard(platform::Host& host, ProgressDisplay& display,
                                 const textio::Config& config) {
  // The history is a target too: a root run may write it (board/history.h).
  const std::string historyPath = board::historyPathOf(config.statsPath);
  platform::refuseRootRunLedByOthers(host.calls,
                                     {config.statsPath, config.bulletinPath, historyPath});
  bool waited = false;
  platform::BoardLock lock =
      platform::lockBoard(host.calls, config.statsPath, host.boardLockWait, [&](bool waiting) {
        waited = true;
        showBoardWait(display, waiting);
      });
  if (waited) showStatus(display, kScanningStatus);
  return lock;
}

// The bulletin copy and both bulletin pages, from the table with its call
// total. The bulletin only replaces the old one when it is complete.
void writeBulletin(platform::Host& host, ProgressDisplay& display, const StatTable& table,
                   const textio::Config& config, const platform::BoardLock& lock) {
  showStatus(display, "Now Generating Bulletin");
  StatTable copy = makeBulletinCopy(table);
  textio::TextWriter writer =
      textio::openForWriting(host.calls, config.bulletinPath,
                             lock.held() ? platform::Leftovers::Remove : platform::Leftovers::Keep);
  bulletin::writeSummaryPage(writer, copy, config, host.today());
  bulletin::writeActivityPage(writer, copy, config);
  writer.close();
}

}  // namespace

int runLogtally(platform::Host& host) {
  ProgressDisplay display{host.console};
  try {
    atStep(kStartScreenStep, [&] { showStartScreen(display); });
    textio::Config config = atStep(kConfigStep, [&] {
      return textio::readConfig(host.calls, board::kConfigFileName,
                                platform::ReadCheck::Configuration);
    });
    // Released as the run ends, and on a failure before the report's key wait.
    platform::BoardLock lock =
        atStep(kBoardLockStep, [&] { return lockTheBoard(host, display, config); });
    StatTable table =
        atStep(kLoadStep, [&] { return loadStatTable(host.calls, config.statsPath); });
    scan::scanActivityLog(host.calls, scanProgressOf(display), config.logPath, table);
    // The working table takes the call total, which the save writes too.
    atStep(kCallTotalStep, [&] { takeCallTotal(table); });
    atStep(kBulletinStep, [&] { writeBulletin(host, display, table, config, lock); });
    atStep(kSaveStep, [&] {
      saveStatTable(host, display, table, config.statsPath, config.saveMode,
                    lock.held() ? platform::Leftovers::Remove : platform::Leftovers::Keep);
    });
    atStep(kClosingMessageStep,
           [&] { showStatus(display, "Tallivox Complete, Returning to BBS"); });
    host.console.flush();
    return 0;
  } catch (const platform::Failure& failure) {
    return textio::fatalError(host, failure, board::kModuleName);
  }
}

}  // namespace logtally
