// One job (sort, verify, header, search) run on one area's file list without
// the file area screen.
#pragma once

#include <string_view>

#include "dialog/report.h"
#include "frame/workspace.h"

namespace koram {

class ImportChecks;

// The jobs a run can do on an area.
enum RunMode : int {
  RUN_SORT_NAME = 1,
  RUN_SORT_ASCENDING = 2,
  RUN_SORT_DESCENDING = 3,
  RUN_VERIFY = 4,
  RUN_HEADER = 5,
  RUN_SEARCH = 6,
  // Every file found in the area's directories without an entry is added,
  // with the description its archive carries.
  RUN_IMPORT = 7,
};

constexpr int RUN_NEXT = 1;
constexpr int RUN_STOPPED = 6;

// Times a job is run on one list that another program keeps changing on disk
// between the load and the save, before the list is left as it is.
constexpr int JOB_RUNS = 4;

// Loads the area's list, runs the job, saves the list when the job changed
// it and releases it. When the list file changed on disk in between, nothing
// is written over it: the list is loaded again and the job done over, at
// most JOB_RUNS times in all; then the list is reported and left alone.
// Progress and outcomes go to reporter: on screen windows, in a batch run
// lines on standard output and entries in koram.err. Answers RUN_NEXT or
// RUN_STOPPED. The import asks checks, when given, about each file it
// would add.
int run_on_area(Workspace& work, RunMode run_mode, int area_index, Reporter& reporter,
                std::string_view search_text, ImportChecks* checks = nullptr);

// The job of a batch option on every area in turn, or on the one area of
// area_index. What was asked and is not done is named through the
// reporter's not_done: an index outside the area table, a CD-ROM or
// external area passed over (for all areas those are passed over in
// silence).
void run_batch_job(Workspace& work, RunMode run_mode, bool all_areas, int area_index,
                   Reporter& reporter, ImportChecks* checks = nullptr);

}  // namespace koram
