// The lists for callers (the master list, the newer files, JSON and the web
// page): the command line's --export and the main menu's "Lists for
// callers" window.
#pragma once

#include "dialog/report.h"
#include "frame/command_line.h"
#include "frame/workspace.h"

namespace koram {

// --export: the area table read, the export run with a progress line for
// each area, the table released. Answers 0, the area table's exit code, or
// EXIT_AREAS_NOT_DONE when nothing (or not all) was written: then the reason,
// naming the file or the area, is on standard error and in koram.err.
int run_export_command(Workspace& work, const RunOptions& run, BatchReporter& reporter);

// The "Lists for callers" window of the main menu, over the area table
// loaded: asks for the format and the output path (the last answers kept in
// KORAMEXP.DAT beside KORAM.DAT), runs the export with the area being read
// shown, and says how it ended.
void lists_for_callers(Workspace& work);

// Where the window keeps its last answers.
constexpr const char* LISTS_ANSWERS_FILE = "KORAMEXP.DAT";

}  // namespace koram
