// A file that another program holds: the five-second "in use" countdown
// between tries at opening it.
#pragma once

#include <string_view>

#include "platform/files/dos_file.h"

namespace koram {

// The five-second countdown for a file held by another program. True: try the
// operation again; false: the sysop pressed a key (it is consumed).
bool wait_in_use(std::string_view path, std::string_view verb);

// Opens path, with the "in use" countdown after each try that finds the file
// held by another program: as often as needed (attempts 0) or for at most
// attempts tries. Any other failure, a file the user may not read above all,
// ends the tries at once. False when it is not opened: f.in_use() is then set
// when the wait was broken off or the tries ran out, else f.error() is the
// open's own error.
bool open_waiting(DosFile& f, std::string_view path, Access access, Share share,
                  std::string_view verb, int attempts = 0);

}  // namespace koram
