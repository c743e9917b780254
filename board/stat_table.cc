#include "board/stat_table.h"

#include "board/stats_file.h"
#include "platform/failure.h"
#include "textio/extended.h"
#include "textio/float_store.h"

namespace board {

namespace {

using textio::Extended;

float sumOf(float a, float b) {
  return textio::storeFloat(static_cast<Extended>(a) + static_cast<Extended>(b));
}

}  // namespace

StatTable readStatTable(textio::TextReader& reader, int& slotBeingRead) {
  StatTable table;
  for (slotBeingRead = 1; slotBeingRead <= kSlotCount; ++slotBeingRead) {
    SlotCounts counts = readSlotLine(reader);
    table.monthCount[slotBeingRead] = counts.monthCount;
    table.yearToDateCount[slotBeingRead] = counts.yearToDateCount;
  }
  return table;
}

StatTable loadStatTable(platform::SystemCalls& calls, std::string_view statsPath, int closeStep) {
  // A run by root reads the file that the lock step's walk checked the path to.
  textio::TextReader reader = textio::openForReading(calls, statsPath, platform::ReadCheck::Target);
  int slot = 0;
  StatTable table = readStatTable(reader, slot);
  platform::atStep(closeStep, [&] { reader.close(); });
  return table;
}

void takeCallTotal(StatTable& table) {
  // One sum in extended precision, stored once.
  Extended calls = 0;
  for (int slot = kFirstSpeedSlot; slot <= kLastSpeedSlot; ++slot) {
    calls += static_cast<Extended>(table.monthCount[slot]);
  }
  table.monthCount[kCallsSlot] = textio::storeFloat(calls);
}

StatTable makeBulletinCopy(const StatTable& table, int& slotBeingAdded) {
  StatTable copy = table;
  for (slotBeingAdded = 1; slotBeingAdded <= kSlotCount; ++slotBeingAdded) {
    copy.yearToDateCount[slotBeingAdded] =
        sumOf(table.yearToDateCount[slotBeingAdded], table.monthCount[slotBeingAdded]);
  }
  return copy;
}

StatTable makeBulletinCopy(const StatTable& table) {
  int slot = 0;
  return makeBulletinCopy(table, slot);
}

}  // namespace board
