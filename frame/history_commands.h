// The history on the command line: --history lists what is kept, newest
// first, as a table or as JSON (--json), only the areas of --areas= when
// given; --restore=ID puts one item back (file_ops/restore.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dialog/report.h"
#include "frame/workspace.h"
#include "history/history.h"

namespace koram {

// The items whose area is among areas (all items when areas is empty; an
// item of no area, KORAM.DAT or KOFAREA.DAT, only then).
std::vector<KeptItem> items_of_areas(std::vector<KeptItem> items, const std::vector<int>& areas);

// The listing: a line of column names, then one line an item: id, local
// time, area ("-" for none), DOS path, size and action.
std::string history_table(const std::vector<KeptItem>& items);
// The same as a JSON array: id, time (ISO 8601, UTC), area (null for none),
// path (the original DOS path, in UTF-8), size and action.
std::string history_json(const std::vector<KeptItem>& items);

// --history: the listing on standard output. Answers 0, or
// EXIT_AREAS_NOT_DONE when the history cannot be read (said through the
// reporter, on standard error).
int list_history(const std::vector<int>& areas, bool json, BatchReporter& reporter);

// --restore=ID: puts the item back and says so through the reporter (a line
// on standard output). Answers 0, or EXIT_AREAS_NOT_DONE when the id is
// unknown, the name is taken or the restore failed (said on standard error,
// and a failure in koram.err too), or the area table's exit code when the
// table is needed and cannot be read.
int restore_from_history(Workspace& work, std::string_view id, BatchReporter& reporter);

}  // namespace koram
