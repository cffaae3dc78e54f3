// The standard header block of an area's list: a box of CP437 line-drawing
// characters with the area's description and number, the number of files and
// bytes, whether it is a CD-ROM area and the date of the last update, and
// the column heads. Eleven lines: ten of 78 characters and a newline, then a
// newline alone.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_table.h"
#include "file_list/file_list.h"
#include "file_list/list_outcome.h"

namespace koram {

constexpr int HEADER_BLOCK_LINES = 11;

// The eleven lines, each ending in its newline. A description longer than 76
// characters is cut to 76; cdrom gives "CD-ROM Area: TRUE".
std::vector<std::string> standard_header(std::string_view description, int area_number, bool cdrom,
                                         int file_count, std::string_view total_text,
                                         const std::tm& today);

// Replaces list's header block with the standard one for area (an index into
// areas). total_text is the grouped byte total. failed leaves the old block:
// "Not enough memory for HEADER", or, for a list without entries whose
// header block is neither empty nor a standard one (another program's list,
// read whole as a header), the list's path and "No file entries: header not
// written".
ListOutcome make_header(FileList& list, const AreaTable& areas, int area, int file_count,
                        std::string_view total_text);

// Writes the area's list file holding only the standard header block and a
// Ctrl-Z, whole through a temporary file, so a failed write leaves no
// half-made list behind. failed names the path and the error.
ListOutcome write_new_file_list(const AreaTable& areas, int area, int file_count,
                                std::string_view total_text);

}  // namespace koram
