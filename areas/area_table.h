// The area table: every file area the sysop can work on, built from the BBS's
// node file KONODE.DAT, its area file KOFAREA.DAT and the optional list of
// external areas (formats in areas/area_file.h), in that order: entry i is
// area number i + 1.
#pragma once

#include <span>

#include "areas/area_file.h"
#include "platform/list_view.h"

namespace koram {

// The navigation state of the area list; load_areas resets it.
extern list_view area_view;

// Builds the table from bbs_dir's KONODE.DAT and KOFAREA.DAT and the
// external-area file, and resets area_view. Answers 0, or the exit code the
// program ends with for the failure (13, 14, 21 to 24, 1); every failure but
// a broken-off "in use" wait has been reported (to the error log when
// log_errors is set). The table is left empty on a failure.
int load_areas(bool log_errors);
// Releases the table; area_view.last becomes -1.
void free_areas();

// Readers for 0 <= index <= area_view.last; callers check the range.
area_entry area_at(int index);
int area_count();

// Replaces the table with the given areas without reading any file, and
// resets area_view: for tests of the modules that read the table.
void set_areas_for_testing(std::span<const area_entry> areas);

}  // namespace koram
