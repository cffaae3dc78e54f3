// The rules of an entry's fields as commands write them into its first line:
// the name, size and date columns, whether an entry is offline, and what a
// file's name in the name column may be.
#pragma once

#include <cstddef>
#include <string_view>

#include "file_list/file_list.h"

namespace koram {

// The size text of a file that is not on line.
constexpr std::string_view OFFLINE_SIZE_TEXT = "  OFFLINE";

// Whether the size column reads "  OFFLINE", in any case.
bool entry_offline(const file_entry& entry);

// Writes field into the entry's first line from column on. A first line that
// ends before the field's end is first filled with blanks up to it, so the
// field is never lost and nothing past the line is written.
void write_entry_field(file_entry& entry, std::size_t column, std::string_view field);

// Whether name can be an entry's file name (a file's new name, a name typed
// into the description editor, a new file's name): 1 to 12 characters, no blank and
// none of \ / : * ? (nothing that would put the file in another directory or
// name several files).
bool plain_file_name(std::string_view name);

}  // namespace koram
