// Renaming the highlighted entry's file (N): on disk, in the directory where
// it was found, and in the entry's name column. A file of the new name is
// never replaced.
#pragma once

#include <string_view>

#include "areas/area_table.h"
#include "file_list/file_list.h"

namespace koram {

// N: asks for the new name, renames the file and writes the name, upper-cased,
// into the entry. True when the file was renamed and the entry changed.
bool rename_file(OpenList& open_list, const AreaTable& areas, int area);

}  // namespace koram
