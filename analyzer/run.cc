#include "analyzer/run.h"

#include "analyzer/bulletin.h"
#include "analyzer/progress_display.h"
#include "analyzer/scanner.h"
#include "analyzer/stat_table.h"
#include "platform/failure.h"
#include "textio/config.h"
#include "textio/fatal_error.h"
#include "textio/text_writer.h"

namespace analyzer {

using platform::atStep;

namespace {

// Everything from the end of the scan up to the save step: the call total,
// the bulletin copy and both bulletin pages. The bulletin only replaces the
// old one when it is complete.
void writeBulletin(platform::Host& host, ProgressDisplay& display, StatTable& table,
                   const textio::Config& config) {
  takeCallTotal(table);
  showStatus(display, "Now Generating Bulletin");
  StatTable copy = makeBulletinCopy(table);
  textio::TextWriter writer = textio::openForWriting(host.calls, config.bulletinPath);
  writeSummaryPage(writer, copy, config, host.today());
  writeActivityPage(writer, copy, config);
  writer.close();
}

}  // namespace

int runLogtally(platform::Host& host) {
  ProgressDisplay display{host.console};
  try {
    atStep(5100, [&] { showStartScreen(display); });
    textio::Config config = atStep(1010, [&] { return textio::readConfig(host.calls); });
    StatTable table = atStep(1100, [&] { return loadStatTable(host.calls, config.statsPath); });
    scanActivityLog(host.calls, display, config.logPath, table);
    atStep(1890, [&] { writeBulletin(host, display, table, config); });
    atStep(4100, [&] { saveStatTable(host, display, table, config.statsPath, config.saveMode); });
    atStep(1890, [&] { showStatus(display, "Tallivox Complete, Returning to BBS"); });
    host.console.flush();
    return 0;
  } catch (const platform::Failure& failure) {
    return textio::fatalError(host, failure);
  }
}

}  // namespace analyzer
