// The master list and the list of newer files in the BBS's own text form:
// CP437, lines ending in CR LF, one Ctrl-Z at the end, read well at 80
// columns.
//
//   All files as of 2026-12-18
//
//   ===============================================================================
//   Area 1: Utilities
//   19 files, 1,315,412 bytes
//   ===============================================================================
//   COMPR103.ZIP  OFFLINE  11-25-92  Compression program
//                                    second piece of its description
//   ...
//
//   ===============================================================================
//   Total: 19 files, 1,315,412 bytes in 1 area
//
// Entries stand as they stand in the list; each line-break mark starts a new
// line under the description column. An area with no list or no entries
// says "No files"; a CD-ROM area says so in its banner. The newer files
// (since is set) leave out the areas with nothing new and count only the
// entries shown.
#pragma once

#include <memory>
#include <string>

#include "export/export_model.h"

namespace koram {

class OutputFile;

// The writer of either list into out, which it does not own; finish
// commits out.
std::unique_ptr<ExportWriter> make_text_list_writer(OutputFile& out);

}  // namespace koram
