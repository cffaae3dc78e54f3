// Moving entries to another file area: the file goes to the other area's
// directory, and the entry, with its continuation lines, into the other
// area's list file at the place its sort order gives; then it leaves the list
// on screen.
//
// Nothing is lost at any moment, and the target list is held only as long
// as needed. Every question is asked first. Then, under the target list's
// lock, the list is seen to be writable and a temporary file to be possible
// beside it, and the lock goes again. The file moves by a rename or, to
// another file system, by a copy that takes its name only once complete and
// flushed. The lock is taken again to merge the entry and replace the list;
// should that fail, the file goes back (a copy is deleted) and the entry
// stays where it was, with its tag. Only when the list holds the entry is the
// source of a copy deleted and the entry taken off the list on screen.
//
// The merge into the target list: every line passes through unchanged
// (header block, blank lines, lines of any length) except that the moved
// entry is written once, before the first entry line that sorts after it by
// default_sort (the same comparison as the sorts, with its year-2000 pivot),
// or at the end; an entry line of the same name, wherever it stands, is
// replaced together with its continuation lines. Only entry lines (not
// continuation lines) are compared.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "areas/area_table.h"
#include "file_list/file_list.h"
#include "file_list/sort.h"
#include "platform/files/replace.h"
#include "platform/files/text_reader.h"

namespace koram {

// Where the merge stands: the moved entry not written yet, written in place
// of an old entry of its name whose continuation lines are being left out,
// or written.
enum class MergeState { not_placed, skipping, placed };

// Copies the list text read from in to out (newlines as '\n'), merging the
// moving entry's lines (newline-ended text) into it by order. The entries
// behind the list's Ctrl-Z follow, by the rules a load reads them with; the
// lines left out there are added to left_out, when given, with the reason.
// False when a read or a write failed.
bool merge_moved_entry(TextReader& in, const ContentWriter& out, std::string_view moving,
                       SortOrder order,
                       std::vector<std::pair<std::string, std::string>>* left_out = nullptr);

// Rewrites the list file at path with the moving entry merged in, holding it
// with no sharing for only that, waiting while another program holds it (for
// at most attempts tries, 0 for as long as it takes). False with err (0 when
// the wait was broken off or the tries ran out) when the list was not
// rewritten; it is then as it was.
bool merge_into_target_list(const std::string& path, std::string_view moving, int& err,
                            int attempts = 0);

// The target question: the "MOVE:" window with the area list in picker mode.
// Answers the chosen area, or -1 for Esc or a refusal (reported): the area
// on screen itself, a CD-ROM area, or a missing list the sysop would not
// have created. tagged picks the window's colour (Alt-M).
int choose_target_area(AreaTable& areas, int area, bool tagged);

// Moves the highlighted entry of the open list of source to target. True
// when the file and the target list hold the entry and it has left the open
// list, and when the file could not be taken back from the target directory
// after the list failed (reported; the entry stays). False when nothing
// moved: refused, answered no, or the target list or the file could not be
// had or written (reported).
bool move_entry_to_area(OpenList& open_list, const AreaTable& areas, int source, int target);

// M: the highlighted entry. True when it moved.
bool move_file_to_area(OpenList& open_list, AreaTable& areas, int area);
// Alt-M: every tagged entry, from the first down, to one area; Esc between
// entries stops, and so does a target list that cannot take an entry or a
// copy that could not be written. Entries not moved keep their tags. True
// when an entry moved.
bool move_tagged_to_area(OpenList& open_list, AreaTable& areas, int area);

}  // namespace koram
