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
#include "filelist/filelist.h"

namespace koram {

constexpr int HEADER_BLOCK_LINES = 11;

// The eleven lines, each ending in its newline. A description longer than 76
// characters is cut to 76; cdrom gives "CD-ROM Area: TRUE".
std::vector<std::string> standard_header(std::string_view description, int area_number, bool cdrom,
                                         int file_count, std::string_view total_text,
                                         const std::tm& today);

// Replaces list's header block with the standard one for area (an index into
// areas). total_text is the grouped byte total. False leaves the old block,
// reported: "Not enough memory for HEADER", or, for a list without entries
// whose header block is neither empty nor a standard one (another program's
// list, read whole as a header), "No file entries: header not written".
bool make_header(FileList& list, const AreaTable& areas, int area, int file_count,
                 std::string_view total_text, bool batch);

// Asks "KOFILES.BBS does not exist. Create? [Y/n]" and, on yes, writes the
// area's list file holding only the standard header block and a Ctrl-Z.
// False when it was refused or could not be written (reported).
bool create_file_list(const AreaTable& areas, int area, int file_count, std::string_view total_text,
                      bool batch);

}  // namespace koram
