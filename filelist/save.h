// Writing the file list back to its list file.
//
// The bytes, in order: the header lines as stored; one newline when a header
// line was written and the header's last byte is not a newline; every line
// of every entry as stored (a line that lacks its newline gets one when
// another line follows it, so two lines never run together); one Ctrl-Z.
// Each '\n' reaches the disk as CR LF. Nothing else is reformatted.
//
// The list file is replaced whole: the new bytes go to a temporary file in
// the same directory and take the old file's name only once complete and
// flushed, while the old file is held with the exclusive lock. A write error
// leaves the old file as it was.
#pragma once

#include <string>
#include <string_view>

#include "filelist/filelist.h"
#include "platform/dosfile.h"

namespace koram {

// Produces the exact bytes of a list file holding list, piece by piece.
// False as soon as write does.
bool write_file_list(const FileList& list, const ContentWriter& write);

// The same bytes as one string.
std::string file_list_bytes(const FileList& list);

// Writes file_list over the area's list file, which must exist. batch sends
// reports to koram.err. A file held by another program is tried four times
// with the "in use" countdown between. False when nothing was written; the
// list in memory is untouched either way.
bool save_file_list(int area, bool batch);
bool save_file_list_path(std::string_view path, bool batch);

}  // namespace koram
