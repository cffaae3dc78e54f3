// Renaming the highlighted entry's file (N): on disk, in the directory where
// it was found, and in the entry's name column. A file of the new name is
// never replaced.
#pragma once

#include <string_view>

#include "areas/area_table.h"
#include "filelist/filelist.h"

namespace koram {

// Whether name can be a file's new name: 1 to 12 characters, no blank and
// none of \ / : * ? (nothing that would put the file in another directory or
// name several files).
bool plain_file_name(std::string_view name);

// N: asks for the new name, renames the file and writes the name, upper-cased,
// into the entry. True when the file was renamed and the entry changed.
bool rename_file(OpenList& open_list, const AreaTable& areas, int area);

}  // namespace koram
