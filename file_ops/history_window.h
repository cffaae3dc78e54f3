// The history window of the main menu (U): what the history keeps, newest
// first, one item a row, over the area list. Enter restores the highlighted
// item after a yes/no question and shows what happened; Esc closes it.
#pragma once

#include <string>

#include "areas/area_table.h"
#include "history/history.h"

namespace koram {

// What the window put back that the program holds in memory, for the
// caller to read again.
struct HistoryRestored {
  bool settings = false;   // KORAM.DAT
  bool area_file = false;  // KOFAREA.DAT
};

// The row of an item: id, time, area, path (its end when long), size and
// action, 78 columns.
std::string history_row(const KeptItem& item);

// Runs the window until Esc. areas gives a restored file's area list.
HistoryRestored show_history(const AreaTable& areas);

}  // namespace koram
