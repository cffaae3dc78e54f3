// Deleting and removing entries of the open list: deleting takes the file off
// the disk and the entry out of the list, removing takes only the entry out.
// The same routine asks about an entry whose file is missing during the size
// verification, and takes a moved entry out of the list after a move to
// another area.
#pragma once

#include <string_view>

#include "areas/area_table.h"
#include "file_list/file_list.h"

namespace koram {

// What delete_or_remove_file is asked to do with the highlighted entry.
enum RemoveMode : int {
  // D: "Delete NAME? [Y/n]", then the file and the entry go.
  mode_delete = 1,
  // R: "Remove NAME? [Y/n]", then the entry goes and the file stays.
  mode_remove = 2,
  // The size verification's "Not found in directory. Remove from
  // KOFILES.BBS? [Y/n/o]": yes removes the entry, o marks it offline.
  mode_not_found = 3,
  // A moved entry: no question, no file touched.
  mode_moved = 4,
};

// Takes the highlighted entry out of the list and adjusts the view: in a list
// of at most 15 entries the page loses its last row (and the highlight moves
// up when the last entry went); in a longer list whose page shows its end the
// page moves up by one; otherwise the view stays. Removing the only entry
// leaves the empty list's view.
void remove_entry(OpenList& open_list);

// Acts on the highlighted entry of the open list of area (an index into
// areas) in the given mode. 1 when the entry was removed (or, mode 3, marked
// offline), 0 when nothing happened (an answer no, or a file that could not
// be deleted, reported), -1 when the question was left with Esc. The caller
// redraws the rows.
int delete_or_remove_file(OpenList& open_list, const AreaTable& areas, int area, RemoveMode mode);

// Alt-D (mode_delete) and Alt-R (mode_remove): asks for every tagged entry
// from the first one down, and stops at Esc. True when an entry was removed.
bool delete_or_remove_tagged(OpenList& open_list, const AreaTable& areas, int area,
                             RemoveMode mode);

}  // namespace koram
