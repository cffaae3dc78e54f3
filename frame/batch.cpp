#include "frame/batch.h"

#include <cstdio>
#include <memory>
#include <string>

#include "areas/area_table.h"
#include "config/configuration.h"
#include "describe/new_files.h"
#include "dialog/report.h"
#include "file_list/file_list.h"
#include "file_list/header.h"
#include "file_list/list_snapshot.h"
#include "file_list/save.h"
#include "file_list/sort.h"
#include "file_list/verify.h"
#include "frame/command_line.h"
#include "platform/terminal/list_view.h"
#include "screen/list_questions.h"
#include "screen/text_search.h"

namespace koram {

namespace {

// The order a sort run sorts by.
SortOrder sort_order(RunMode run_mode) {
  switch (run_mode) {
    case RUN_SORT_NAME:
      return SortOrder::file_name;
    case RUN_SORT_ASCENDING:
      return SortOrder::ascending_date;
    default:
      return SortOrder::descending_date;
  }
}

// A line of the run's account with the area's number in it.
std::string area_line(const char* format, int area_number) {
  char text[128];
  std::snprintf(text, sizeof text, format, area_number);
  return text;
}

// Runs the job on the loaded list and saves it when the job changed it. The
// answer is the save's, not_written when there was nothing to save.
SaveAnswer run_job(Workspace& work, RunMode run_mode, int area_index, Reporter& reporter,
                   std::string_view search_text, int& result) {
  const AreaTable& areas = work.areas;
  OpenList& open_list = work.open_list;
  FileList& list = open_list.list;
  open_list.view = fresh_list_view(list.last_entry());
  const bool has_entries = list.last_entry() >= 0;
  switch (run_mode) {
    case RUN_SORT_NAME:
    case RUN_SORT_ASCENDING:
    case RUN_SORT_DESCENDING:
      if (has_entries) {
        reporter.line(area_line("   Sorting area %d\n", area_index + 1));
        if (sort_file_list(open_list, sort_order(run_mode), reporter).reported(reporter))
          return save_file_list(open_list, areas, area_index).reported(reporter);
      }
      break;
    case RUN_VERIFY:
      if (has_entries) {
        reporter.line(area_line("   Verifying sizes in area %d\n", area_index + 1));
        if (verify_sizes(open_list, areas, area_index, reporter))
          return save_file_list(open_list, areas, area_index).reported(reporter);
      }
      break;
    case RUN_HEADER: {
      reporter.line(area_line("   Processing area %d. One moment please...\n", area_index + 1));
      group_number(list.total_bytes_text);
      if (!make_header(list, areas, area_index, list.last_entry() + 1, list.total_bytes_text)
               .reported(reporter))
        break;
      return save_file_list(open_list, areas, area_index).reported(reporter);
    }
    case RUN_IMPORT: {
      reporter.line(area_line("   Adding new files to area %d\n", area_index + 1));
      const ImportCount count = import_new_files(open_list, areas, area_index);
      const char* plural = count.added == 1 ? "" : "s";
      if (count.added == 0) {
        reporter.line(area_line("   0 new files added to area %d\n", area_index + 1));
        break;
      }
      // Unsorted is still better than not saved: a sort that runs out of
      // memory has been reported and leaves the list as it was.
      sort_file_list(open_list, default_sort_order(), reporter).reported(reporter);
      const SaveAnswer saved = save_file_list(open_list, areas, area_index).reported(reporter);
      // Only a list that was written has them; a list changed on disk
      // meanwhile is loaded again and the files added over.
      if (saved.kind != SaveAnswer::changed_on_disk) {
        char text[128];
        if (saved) {
          std::snprintf(text, sizeof text, "   %zu new file%s added to area %d\n", count.added,
                        plural, area_index + 1);
        } else {
          std::snprintf(text, sizeof text, "   %zu new file%s found in area %d; nothing saved\n",
                        count.added, plural, area_index + 1);
        }
        reporter.line(text);
      }
      return saved;
    }
    case RUN_SEARCH:
      if (has_entries) {
        std::string text(search_text);
        if (!text_search(open_list, SearchScope::all_areas, text)) result = RUN_STOPPED;
      }
      break;
  }
  return {};
}

}  // namespace

int run_on_area(Workspace& work, RunMode run_mode, int area_index, Reporter& reporter,
                std::string_view search_text) {
  const AreaTable& areas = work.areas;
  if (area_index < 0 || area_index >= areas.count()) return RUN_NEXT;
  // Nothing can be added to a CD-ROM, whatever the configuration says.
  if (run_mode == RUN_IMPORT && areas.at(area_index).kind == AREA_CDROM) {
    reporter.line(area_line("   Area %d is a CD-ROM area; passed over\n", area_index + 1));
    return RUN_NEXT;
  }
  if (areas.at(area_index).kind != AREA_NORMAL && config.cdrom_in_global == 0) return RUN_NEXT;

  FileList& list = work.open_list.list;
  std::unique_ptr<ProgressNotice> status;
  int result = RUN_NEXT;
  const std::string path(areas.at(area_index).list_file);
  // A list that another program changed between the load and the save is
  // loaded again and the job done over on what the file now holds (the
  // uploads it recorded behind the list's Ctrl-Z among them).
  for (int run = 1;; ++run) {
    if (!load_area_list(list, areas, area_index, reporter)) return RUN_NEXT;
    if (!status) status = reporter.area_status(area_index + 1);
    const SaveAnswer saved = run_job(work, run_mode, area_index, reporter, search_text, result);
    list.clear();
    if (saved.kind != SaveAnswer::changed_on_disk) return result;
    if (run == JOB_RUNS) {
      reporter.error(path, "Changed by another program in each of " + std::to_string(JOB_RUNS) +
                               " tries; not saved");
      return RUN_NEXT;
    }
  }
}

}  // namespace koram
