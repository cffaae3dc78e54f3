// Fields the file operations write into an entry's first line: the name,
// size and date columns, and whether an entry is offline.
#pragma once

#include <cstddef>
#include <string_view>

#include "filelist/filelist.h"

namespace koram {

// The size text of a file that is not on line.
constexpr std::string_view OFFLINE_SIZE_TEXT = "  OFFLINE";

// Whether the size column reads "  OFFLINE", in any case.
bool entry_offline(const file_entry& entry);

// Writes field into the entry's first line from column on. A first line that
// ends before the field's end is first filled with blanks up to it, so the
// field is never lost and nothing past the line is written.
void write_entry_field(file_entry& entry, std::size_t column, std::string_view field);

}  // namespace koram
