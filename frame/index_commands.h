// The runs of the content index: --index brings koram.db up to date, --dupes
// reports the files of the same content across the areas.
#pragma once

#include "dialog/report.h"
#include "frame/command_line.h"
#include "frame/workspace.h"

namespace koram {

// Each answers 0, or the exit code that ends the run: the area table's, or
// EXIT_AREAS_NOT_DONE when the index cannot be brought up to date (held by
// another KORAM for an update: "Index in use by another KORAM").
int run_index(Workspace& work, const RunOptions& run, BatchReporter& reporter);
int run_dupes(Workspace& work, const RunOptions& run, BatchReporter& reporter);

}  // namespace koram
