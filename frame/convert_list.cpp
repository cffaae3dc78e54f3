/*
 * Fills one area's list from a foreign list, in passes that can be repeated. convert_list loads
 * the area table, reads the foreign list once and then calls convert_once, which loads the area's
 * list into the workspace's open list, adds the entries, sorts, makes the header and saves. A save
 * refused because the file changed on disk leaves the exit code at 0, and that is the sign to run
 * another pass. Other failures set the code and end the loop.
 */
#include "frame/convert_list.h"

#include <cstdio>
#include <new>
#include <string>

#include "config/configuration.h"
#include "dialog/report.h"
#include "file_list/foreign_list.h"
#include "file_list/header.h"
#include "file_list/save.h"
#include "file_list/sort.h"
#include "frame/batch.h"
#include "frame/startup.h"
#include "platform/machine/clock.h"
#include "platform/terminal/list_view.h"

namespace koram {

namespace {

// The reason a refused name is given in koram.err.
constexpr std::string_view NOT_A_DOS_NAME = "Not a DOS file name; left out";

// Said in koram.err and on standard error: the run does not go on.
int not_converted(Reporter& reporter, const std::string& why) {
  // Answers the exit code so that a caller can report and set its code in one statement.
  reporter.error(why, "");
  std::fprintf(stderr, "KORAM: %s\n", why.c_str());
  return EXIT_NOT_CONVERTED;
}

// Areas are counted from 0 in the code and from 1 in messages.
std::string area_text(int area_index) { return "Area " + std::to_string(area_index + 1); }

// Loads the area's list, creating it with the standard header when it is
// missing; false when it cannot be had (reported).
bool load_or_create(FileList& list, const AreaTable& areas, int area_index, Reporter& reporter) {
  ListOutcome loaded = load_file_list(list, areas, area_index, reporter);
  if (loaded.kind == ListOutcome::missing) {
    if (!write_new_file_list(areas, area_index, 0, "0").reported(reporter)) return false;
    // The new file is read back, so the list in memory comes from disk whether or not it existed
    // before. A second failure is reported below like any other.
    loaded = load_file_list(list, areas, area_index, reporter);
  }
  return loaded.reported(reporter);
}

// One pass: load, add, sort, header, save. Answers the save's answer, or
// nothing saved with code set when the pass itself fails.
SaveAnswer convert_once(Workspace& work, const ForeignList& foreign, int area_index, bool merge,
                        BatchReporter& reporter, int& code) {
  const AreaTable& areas = work.areas;
  OpenList& open_list = work.open_list;
  FileList& list = open_list.list;
  if (!load_or_create(list, areas, area_index, reporter)) {
    code = EXIT_NOT_CONVERTED;
    return {};
  }
  // Tested in each pass: if another program adds entries between two tries, the next pass stops
  // here unless merge is set, and those entries are not overwritten.
  if (list.last_entry() >= 0 && !merge) {
    code = not_converted(reporter, area_text(area_index) + " has a list with entries; use --merge");
    return {};
  }
  std::vector<ConvertedName> done;
  try {
    done = add_foreign_entries(list, foreign.entries, areas, area_index, local_now());
  } catch (const std::bad_alloc&) {
    // Nothing has been written to the list by then, since the save comes last.
    code = not_converted(reporter, "Not enough memory for FILE ARRAY");
    return {};
  }
  std::size_t added = 0;
  std::size_t offline = 0;
  // Names that were listed already are reported but not counted, and offline ones are counted
  // apart from those found on disk.
  for (const ConvertedName& c : done) {
    switch (c.kind) {
      case ConvertedName::added:
        ++added;
        reporter.line("      Added " + c.name + "\n");
        break;
      case ConvertedName::offline:
        ++offline;
        reporter.line("      Added " + c.name + " (OFFLINE: not on disk)\n");
        break;
      case ConvertedName::listed:
        reporter.line("      Passed over " + c.name + ": listed already\n");
        break;
    }
  }
  // The list may have grown, so the view is made anew for its last entry before the sort works on
  // both.
  open_list.view = fresh_list_view(list.last_entry());
  // The header is made from the sorted, complete list, and not at all when the sort fails. The
  // count is the last index plus 1.
  if (!sort_file_list(open_list, default_sort_order(), reporter).reported(reporter) ||
      !make_header(list, areas, area_index, list.last_entry() + 1, list_total_text(list))
           .reported(reporter)) {
    code = EXIT_NOT_CONVERTED;
    return {};
  }
  const SaveAnswer saved = save_file_list(open_list, areas, area_index).reported(reporter);
  if (saved) {
    char text[160];
    // The first number includes the offline entries: 3 found on disk and 1 offline give "4 entries
    // added", "1 of them OFFLINE".
    std::snprintf(text, sizeof text, "   %zu entr%s added to area %d, %zu of them OFFLINE\n",
                  added + offline, added + offline == 1 ? "y" : "ies", area_index + 1, offline);
    reporter.line(text);
  } else if (saved.kind != SaveAnswer::changed_on_disk) {
    // A list changed by another program is left out here, so code stays 0 and convert_list can try
    // again.
    code = EXIT_NOT_CONVERTED;
  }
  return saved;
}

}  // namespace

int convert_list(Workspace& work, std::string_view path, int area_index, bool merge) {
  AreaTable& areas = work.areas;
  if (const int code = load_area_table(areas, true)) return code;
  BatchReporter reporter;
  int code = 0;
  // Needs the loaded table, since count() is the upper limit.
  if (area_index < 0 || area_index >= areas.count()) {
    code = not_converted(reporter, area_text(area_index) + " does not exist");
  } else {
    reporter.line("   Converting " + std::string(path) + " into area " +
                  std::to_string(area_index + 1) + "\n");
    ForeignList foreign;
    if (!read_foreign_list(path, foreign).reported(reporter)) {
      code = EXIT_NOT_CONVERTED;
    } else {
      // Stands outside the loop below, so refused names are logged once however many passes
      // follow.
      for (const ForeignEntry& e : foreign.refused) {
        reporter.error(std::string(path) + " line " + std::to_string(e.line_number) + ": " + e.name,
                       NOT_A_DOS_NAME);
        reporter.line("      Left out " + e.name + ": not a DOS file name\n");
      }
      // A list that another program changes between the load and the save
      // is loaded again and the entries added over.
      for (int run = 1;; ++run) {
        const SaveAnswer saved = convert_once(work, foreign, area_index, merge, reporter, code);
        // Empties the open list after each pass, failed or not, so that the next one starts from
        // the file alone.
        work.open_list.list.clear();
        if (code != 0 || saved.kind != SaveAnswer::changed_on_disk) break;
        // Counted from 1, so the pass numbered JOB_RUNS is the last one, and a change found there
        // ends the conversion unsaved.
        if (run == JOB_RUNS) {
          code = not_converted(reporter, std::string(areas.at(area_index).list_file) +
                                             ": changed by another program in each of " +
                                             std::to_string(JOB_RUNS) + " tries; not saved");
          break;
        }
      }
    }
  }
  // Reached on success and failure alike once the table is loaded, because the branches above set
  // code instead of returning.
  areas.free();
  return code;
}

}  // namespace koram
