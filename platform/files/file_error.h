// Error numbers of the file calls and their texts.
//
// The file calls answer with the system's error numbers, whose text is the
// system's message ("No such file or directory", "Permission denied" ...).
// Two refusals of KORAM's own have numbers beyond the system's and texts of
// their own.
#pragma once

#include <string>

namespace koram {

// Something other than a regular file (a FIFO, a device, a socket) stands
// where one of KORAM's files should be: "Not a regular file".
constexpr int NOT_A_REGULAR_FILE = 0x10000;
// A symbolic link that would be written through leads outside every mapped
// drive: "Link leads outside the mapped drives".
constexpr int LINK_LEADS_OUTSIDE = 0x10001;

// The message for an error number.
std::string error_text(int err);

}  // namespace koram
