// One job (sort, verify, header, search) run on one area's file list without
// the file area screen.
#pragma once

#include <string_view>

namespace koram {

// The jobs a run can do on an area.
enum RunMode : int {
  RUN_SORT_NAME = 1,
  RUN_SORT_ASCENDING = 2,
  RUN_SORT_DESCENDING = 3,
  RUN_VERIFY = 4,
  RUN_HEADER = 5,
  RUN_SEARCH = 6,
};

constexpr int RUN_NEXT = 1;
constexpr int RUN_STOPPED = 6;

// Loads the area's list, runs the job, saves the list when the job changed
// it and releases it. With batch set no window opens: progress lines go to
// standard output and errors to koram.err. Answers RUN_NEXT or RUN_STOPPED.
int run_on_area(RunMode run_mode, int area_index, bool batch, std::string_view search_text);

}  // namespace koram
