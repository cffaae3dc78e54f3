#include "frame/batch.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "areas/area_table.h"
#include "config/configuration.h"
#include "describe/new_files.h"
#include "dialog/messages.h"
#include "filelist/filelist.h"
#include "filelist/header.h"
#include "filelist/list_snapshot.h"
#include "filelist/save.h"
#include "filelist/sort.h"
#include "filelist/verify.h"
#include "frame/command_line.h"
#include "platform/window.h"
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

void progress(const char* format, int area_number) {
  std::printf(format, area_number);
  std::fflush(stdout);
}

// Runs the job on the loaded list and saves it when the job changed it. The
// answer is the save's, not_written when there was nothing to save.
SaveAnswer run_job(Workspace& work, RunMode run_mode, int area_index, bool batch,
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
        if (batch) progress("   Sorting area %d\n", area_index + 1);
        if (sort_file_list(open_list, sort_order(run_mode), batch))
          return save_file_list(open_list, areas, area_index, batch);
      }
      break;
    case RUN_VERIFY:
      if (has_entries) {
        if (batch) progress("   Verifying sizes in area %d\n", area_index + 1);
        if (verify_sizes(open_list, areas, area_index, true, batch))
          return save_file_list(open_list, areas, area_index, batch);
      }
      break;
    case RUN_HEADER: {
      if (batch) progress("   Processing area %d. One moment please...\n", area_index + 1);
      group_number(list.total_bytes_text);
      if (!make_header(list, areas, area_index, list.last_entry() + 1, list.total_bytes_text,
                       batch))
        break;
      return save_file_list(open_list, areas, area_index, batch);
    }
    case RUN_IMPORT: {
      if (batch) progress("   Adding new files to area %d\n", area_index + 1);
      const ImportCount count = import_new_files(open_list, areas, area_index);
      const char* plural = count.added == 1 ? "" : "s";
      if (count.added == 0) {
        if (batch) progress("   0 new files added to area %d\n", area_index + 1);
        break;
      }
      // Unsorted is still better than not saved: a sort that runs out of
      // memory has been reported and leaves the list as it was.
      sort_file_list(open_list, default_sort_order(), batch);
      const SaveAnswer saved = save_file_list(open_list, areas, area_index, batch);
      // Only a list that was written has them; a list changed on disk
      // meanwhile is loaded again and the files added over.
      if (batch && saved.kind != SaveAnswer::changed_on_disk) {
        if (saved) {
          std::printf("   %zu new file%s added to area %d\n", count.added, plural, area_index + 1);
        } else {
          std::printf("   %zu new file%s found in area %d; nothing saved\n", count.added, plural,
                      area_index + 1);
        }
        std::fflush(stdout);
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

int run_on_area(Workspace& work, RunMode run_mode, int area_index, bool batch,
                std::string_view search_text) {
  const AreaTable& areas = work.areas;
  if (area_index < 0 || area_index >= areas.count()) return RUN_NEXT;
  // Nothing can be added to a CD-ROM, whatever the configuration says.
  if (run_mode == RUN_IMPORT && areas.at(area_index).kind == AREA_CDROM) {
    if (batch) progress("   Area %d is a CD-ROM area; passed over\n", area_index + 1);
    return RUN_NEXT;
  }
  if (areas.at(area_index).kind != AREA_NORMAL && config.cdrom_in_global == 0) return RUN_NEXT;

  FileList& list = work.open_list.list;
  std::optional<Window> status;
  int result = RUN_NEXT;
  const std::string path(areas.at(area_index).list_file);
  // A list that another program changed between the load and the save is
  // loaded again and the job done over on what the file now holds (the
  // uploads it recorded behind the list's Ctrl-Z among them).
  for (int run = 1;; ++run) {
    if (!load_file_list(list, areas, area_index, batch)) return RUN_NEXT;
    if (!batch && !status) {
      status.emplace(20, 0, 78, 2, colour_status(), colour_status(), Border::single_line, false);
      status->put(0, 32, "Working on Area");
      char number[16];
      std::snprintf(number, sizeof number, "%d   ", area_index + 1);
      status->put(1, 38, number);
    }
    const SaveAnswer saved = run_job(work, run_mode, area_index, batch, search_text, result);
    list.clear();
    if (saved.kind != SaveAnswer::changed_on_disk) return result;
    if (run == JOB_RUNS) {
      report_error(
          path,
          "Changed by another program in each of " + std::to_string(JOB_RUNS) + " tries; not saved",
          batch);
      return RUN_NEXT;
    }
  }
}

}  // namespace koram
