// Fields the file operations write into an entry's first line: the name,
// size and date columns, and whether an entry is offline or has a name that
// may be acted on.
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

// An entry whose name column is not a plain file name ("..\NEWUP\V.Z")
// would have an operation act on a file of another directory: this shows
// "Not a plain file name: " with the name in the error window and answers
// true; a plain name answers false and shows nothing.
bool refuse_unplain_name(const file_entry& entry);

}  // namespace koram
