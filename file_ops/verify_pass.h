// The size verification on the file area screen: the highlight walks down
// the list, each entry's recorded size is checked against its file, and for a
// file found nowhere the sysop is asked whether to remove the entry, leave
// it, or mark it offline.
#pragma once

#include "areas/area_table.h"
#include "file_list/file_list.h"

namespace koram {

// Walks the open list of area (an index into areas) from its first entry,
// rewriting sizes that differ from the files'. For a missing file it asks
// "Not found in directory. Remove from KOFILES.BBS? [Y/n/o]": Y removes the
// entry and goes on with the one that takes its place, N goes on, O marks
// it "  OFFLINE", Esc ends the pass with the changes made so far. At the end
// the view is put back as it was (restore_list_view) and the rows redrawn.
// True when an entry changed or went. An empty list is left untouched.
bool verify_sizes_on_screen(OpenList& open_list, const AreaTable& areas, int area);

}  // namespace koram
