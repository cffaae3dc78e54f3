// Copying an area's files to any drive and directory the sysop names (C,
// Alt-C), and moving them there (O, Alt-O): a moved file leaves the area's
// directory and its entry stays in the list with "  OFFLINE" in its size
// column.
//
// The destination is asked for in a window; an answer of nothing at all is
// no destination, the same as Esc. The file of an entry is found where the
// area keeps it (its directory, then the directories of FA<n>.TXT) and goes
// to the destination under its name column. A file is deleted from the area
// only once its copy is complete, and an entry is marked offline only once
// its file is deleted.
#pragma once

#include <optional>
#include <string>

#include "areas/area_table.h"
#include "file_list/file_list.h"

namespace koram {

constexpr int DESTINATION_WIDTH = 53;

// The question for the destination: copying or moving, of the highlighted
// entry or (the smaller window) of the tagged ones. The answer ends in a
// backslash; nothing when the question was left with Esc or answered with
// blanks only.
std::optional<std::string> ask_destination(bool moving, bool tagged);

// C (moving false): copies the highlighted entry's file to the directory
// asked for. True when copied. move_file_offline asks with moving set.
bool copy_file_to_directory(OpenList& open_list, const AreaTable& areas, int area, bool moving);

// Alt-C: copies the file of every tagged entry that is not offline; each
// copied entry loses its tag. False when the question or the run was left
// with Esc, else true.
bool copy_tagged_to_directory(OpenList& open_list, const AreaTable& areas, int area);

// O: moves the highlighted entry's file and marks the entry offline. An entry
// already offline is left as it is. True when the entry was marked.
bool move_file_offline(OpenList& open_list, const AreaTable& areas, int area);

// Alt-O: moves the file of every tagged entry that is not offline, marking
// each entry whose file left the area offline and taking its tag. The run
// stops after a copy that could not be written. True when an entry was
// marked.
bool move_tagged_offline(OpenList& open_list, const AreaTable& areas, int area);

}  // namespace koram
