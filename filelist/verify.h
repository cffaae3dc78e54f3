// Size verification: the size recorded in each entry of the loaded file list
// against the size of its file on disk.
#pragma once

#include <string_view>

#include "areas/area_table.h"
#include "filelist/filelist.h"

namespace koram {

class FileLocator;

// Checks one entry: an offline entry ("  OFFLINE" in its size column, in any
// case) is left alone; otherwise when its file is found and the size column
// differs from the file's size text, the size text is written over the
// column. An entry whose first line ends before the end of the size column
// is never written. True when the entry changed. missing, when given, is set
// when the entry is not offline and its file was found nowhere.
bool verify_entry(file_entry& entry, FileLocator& locator, bool* missing = nullptr);

// Verifies the sizes of the open list of area (an index into areas).
// silent: the pass from current_entry (the view's selected) to the last entry
// that only corrects sizes, with a progress window, or with console set,
// a line on standard output; current_entry is left on the last entry. A file
// that cannot be found keeps its recorded size. True when an entry changed.
// The interactive pass, with the not-found question of the file area screen,
// is verify_sizes_on_screen (fileops/verify_pass.h); silent false here
// changes nothing and answers false.
bool verify_sizes(OpenList& open_list, const AreaTable& areas, int area, bool silent, bool console);

}  // namespace koram
