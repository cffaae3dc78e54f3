// Date marking (K, Alt-K): the date column of the highlighted entry, or of
// every tagged entry, set to today's date or to the date of the entry's file
// on disk, as mm-dd-yy.
#pragma once

#include <cstdint>

#include "areas/area_table.h"
#include "file_list/file_list.h"
#include "file_list/locator.h"
#include "platform/terminal/keys.h"

namespace koram {

// Asks "Mark with <T>oday's date or <F>ile date" and answers the key pressed.
Key ask_date_kind();

// Sets the date column of entry (an index into the open list) from the
// answer: T or t today's date, F or f the date of the entry's file, found
// through locator. True when the column was written; false for any other key
// or a file that is not found.
bool mark_date(OpenList& open_list, FileLocator& locator, Key answer, std::int32_t entry);

// K: the highlighted entry, shown at once. True when it changed.
bool mark_date_file(OpenList& open_list, const AreaTable& areas, int area);

// What Alt-K did.
struct DateMarking {
  // Every tagged entry was marked (also when none was tagged).
  bool finished = false;
  // Entries marked, each of which lost its tag; those marked before a stop
  // stay marked.
  std::int32_t marked = 0;
};

// Alt-K: asks once, then marks each tagged entry in list order and takes its
// tag; stops at the first entry that cannot be marked.
DateMarking mark_date_tagged(OpenList& open_list, const AreaTable& areas, int area);

}  // namespace koram
