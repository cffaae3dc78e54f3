// Moving entries to another file area: the file goes to the other area's
// directory, and the entry, with its continuation lines, into the other
// area's list file at the place its sort order gives; then it leaves the list
// on screen.
//
// Nothing is lost at any moment. The target list is held with no sharing
// from the start. The file moves by a rename or, to another file system, by
// a copy that deletes the source only once it is complete. The target list
// is then rewritten whole through the atomic replacement under that lock.
// Only after that does the entry leave the list on screen; a target list
// that cannot be written is reported and the entry stays where it was.
//
// The merge into the target list: every line passes through unchanged
// (header block, blank lines, lines of any length) except that the moved
// entry is written once, before the first entry line that sorts after it by
// default_sort (the same comparison as the sorts, with its year-2000 pivot),
// or at the end; an entry line of the same name, wherever it stands, is
// replaced together with its continuation lines. Only entry lines (not
// continuation lines) are compared.
#pragma once

#include <string_view>

#include "areas/area_table.h"
#include "filelist/filelist.h"
#include "filelist/sort.h"
#include "platform/replace.h"
#include "platform/text_reader.h"

namespace koram {

// Where the merge stands: the moved entry not written yet, written in place
// of an old entry of its name whose continuation lines are being left out,
// or written.
enum class MergeState { not_placed, skipping, placed };

// Copies the list text read from in to out (newlines as '\n'), merging the
// moving entry's lines (newline-ended text) into it by order. False when a
// read or a write failed.
bool merge_moved_entry(TextReader& in, const ContentWriter& out, std::string_view moving,
                       SortOrder order);

// The target question: the "MOVE:" window with the area list in picker mode.
// Answers the chosen area, or -1 for Esc or a refusal (reported): the area
// on screen itself, a CD-ROM area, or a missing list the sysop would not
// have created. tagged picks the window's colour (Alt-M).
int choose_target_area(AreaTable& areas, int area, bool tagged);

// Moves the highlighted entry of the open list of source to target. The
// target list is held with no sharing first (waiting while another program
// has it); then the file moves, then the list is rewritten. True once the
// file has moved (at once for an offline entry), also when the target list
// could not be written (reported; the entry then stays in the list); false
// when nothing moved.
bool move_entry_to_area(OpenList& open_list, const AreaTable& areas, int source, int target);

// M: the highlighted entry. True when it moved.
bool move_file_to_area(OpenList& open_list, AreaTable& areas, int area);
// Alt-M: every tagged entry, from the first down, to one area; Esc between
// entries stops. True when an entry moved.
bool move_tagged_to_area(OpenList& open_list, AreaTable& areas, int area);

}  // namespace koram
