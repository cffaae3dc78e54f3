// The runs of the content index: --index brings koram.db up to date, --dupes
// reports the files of the same content across the areas.
#pragma once

#include <memory>

#include "content_index/content_index.h"
#include "dialog/report.h"
#include "frame/command_line.h"
#include "frame/workspace.h"

namespace koram {

// Each answers 0, or the exit code that ends the run: the area table's, or
// EXIT_AREAS_NOT_DONE when the index cannot be brought up to date (held by
// another KORAM for an update: "Index in use by another KORAM").
int run_index(Workspace& work, const RunOptions& run, BatchReporter& reporter);
int run_dupes(Workspace& work, const RunOptions& run, BatchReporter& reporter);

// The index opened and brought up to date over the areas, or null when it
// cannot be; what kept it is on standard error (and in koram.err).
std::unique_ptr<ContentIndex> updated_index(const AreaTable& areas, const RunOptions& run,
                                            BatchReporter& reporter);

}  // namespace koram
