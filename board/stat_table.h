// The statistics table: 70 slots, each with a month count and a year-to-date
// count kept as 32-bit floats (element 0 belongs to no slot), and what both
// logtally and tallystats make of it: the load, the call total and the
// bulletin copy. The slots' names are in board/slots.h, the file's format in
// board/stats_file.h.
#pragma once

#include <array>
#include <string_view>

#include "board/slots.h"
#include "platform/system_calls.h"
#include "textio/text_reader.h"

namespace board {

struct StatTable {
  std::array<float, kSlotCount + 1> monthCount{};
  std::array<float, kSlotCount + 1> yearToDateCount{};
};

// Reads 140 numbers from reader, month then year to date for slots 1 to 70.
// A failure leaves slotBeingRead at the slot whose line it met.
StatTable readStatTable(textio::TextReader& reader, int& slotBeingRead);

// Opens the file, reads the table and closes the file; a failure to close
// carries closeStep.
StatTable loadStatTable(platform::SystemCalls& calls, std::string_view statsPath, int closeStep);

// The month count of slot 25 becomes the sum of slots 1 to 6, in slot order.
void takeCallTotal(StatTable& table);

// A copy whose year-to-date counts include the month. A failure ("Overflow")
// leaves slotBeingAdded at the slot whose sum overflowed.
StatTable makeBulletinCopy(const StatTable& table, int& slotBeingAdded);
StatTable makeBulletinCopy(const StatTable& table);

}  // namespace board
