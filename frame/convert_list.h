// The making of an area's list from a list another BBS program wrote
// (FILES.BBS, DESCRIPT.ION), run from the command line.
#pragma once

#include <string_view>

#include "frame/workspace.h"

namespace koram {

// Exit code of a conversion that was not done (the area's list has entries
// and no merge was asked for, the area does not exist, the list cannot be
// read or the area's list cannot be written).
constexpr int EXIT_NOT_CONVERTED = 3;

// Reads the list at path and writes area_index's list from it: each entry
// with the size and date of its file on disk, or OFFLINE with today's date,
// sorted by the default order under the standard header, saved as every
// list is. A list that has entries already is left alone unless merge is
// set; then only the names it does not hold yet are added. Names that are
// no DOS names are logged and left out. Lines on standard output and
// entries in koram.err say what was done. Answers 0, EXIT_NOT_CONVERTED or
// the exit code of an area table that cannot be read.
int convert_list(Workspace& work, std::string_view path, int area_index, bool merge);

}  // namespace koram
