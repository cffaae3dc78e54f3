#include "frame/batch.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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
#include "platform/files/file_keeper.h"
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

// What a job's replaced list is kept under in the history: the batch option
// that asks for it on the area ("/SF1", "/H12").
std::string batch_action(RunMode run_mode, int area_number) {
  const char* lead = "";
  switch (run_mode) {
    case RUN_SORT_NAME:
      lead = "/SF";
      break;
    case RUN_SORT_ASCENDING:
      lead = "/SA";
      break;
    case RUN_SORT_DESCENDING:
      lead = "/SD";
      break;
    case RUN_VERIFY:
      lead = "/V";
      break;
    case RUN_HEADER:
      lead = "/H";
      break;
    case RUN_IMPORT:
      lead = "/A";
      break;
    case RUN_SEARCH:
      lead = "/T";
      break;
  }
  return lead + std::to_string(area_number);
}

// A line of the run's account with the area's number in it.
std::string area_line(const char* format, int area_number) {
  char text[128];
  std::snprintf(text, sizeof text, format, area_number);
  return text;
}

// Lines of the run's log of one kind an area shows at most; the rest are
// counted, so a night's run stays short enough to read in a mail.
constexpr std::size_t LOG_LINES_SHOWN = 20;

// The run's log of what a job changed in one area, one line each, written
// after the job's progress lines.
class ChangeLog {
 public:
  void add(std::string text) { lines_.push_back(std::move(text)); }
  void write(Reporter& reporter) const {
    for (std::size_t i = 0; i < lines_.size() && i < LOG_LINES_SHOWN; ++i) {
      reporter.line("      " + lines_[i] + "\n");
    }
    if (lines_.size() > LOG_LINES_SHOWN) {
      reporter.line("      and " + std::to_string(lines_.size() - LOG_LINES_SHOWN) + " more\n");
    }
  }

 private:
  std::vector<std::string> lines_;
};

// What the size verification found: sizes corrected (written when the list
// was saved) and files found nowhere.
void log_findings(const std::vector<SizeFinding>& findings, bool saved, Reporter& reporter) {
  ChangeLog corrected;
  ChangeLog missing;
  for (const SizeFinding& f : findings) {
    if (f.new_size.empty()) {
      missing.add(f.name + ": file not found");
    } else if (saved) {
      corrected.add(f.name + ": size " + f.old_size + " corrected to " + f.new_size);
    }
  }
  corrected.write(reporter);
  missing.write(reporter);
}

// Loads the area's list for the job. The unattended import makes a list
// that does not exist, holding the standard header, as the sysop's yes on
// the screen does, and adds the files to it.
bool load_for_job(FileList& list, const AreaTable& areas, int area_index, RunMode run_mode,
                  Reporter& reporter) {
  if (run_mode != RUN_IMPORT || reporter.attended())
    return load_area_list(list, areas, area_index, reporter);
  ListOutcome loaded = load_file_list(list, areas, area_index, reporter);
  if (loaded.kind == ListOutcome::missing) {
    if (!write_new_file_list(areas, area_index, 0, "0").reported(reporter)) return false;
    reporter.line("      List made with the standard header\n");
    loaded = load_file_list(list, areas, area_index, reporter);
  }
  return loaded.reported(reporter);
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
        if (sort_file_list(open_list, sort_order(run_mode), reporter).reported(reporter)) {
          const SaveAnswer saved = save_file_list(open_list, areas, area_index).reported(reporter);
          if (saved) reporter.line("      List sorted\n");
          return saved;
        }
      }
      break;
    case RUN_VERIFY:
      if (has_entries) {
        reporter.line(area_line("   Verifying sizes in area %d\n", area_index + 1));
        std::vector<SizeFinding> findings;
        SaveAnswer saved;
        if (verify_sizes(open_list, areas, area_index, reporter, &findings))
          saved = save_file_list(open_list, areas, area_index).reported(reporter);
        // A list changed on disk meanwhile is verified over; its findings
        // come then.
        if (saved.kind != SaveAnswer::changed_on_disk)
          log_findings(findings, static_cast<bool>(saved), reporter);
        return saved;
      }
      break;
    case RUN_HEADER: {
      reporter.line(area_line("   Processing area %d. One moment please...\n", area_index + 1));
      group_number(list.total_bytes_text);
      if (!make_header(list, areas, area_index, list.last_entry() + 1, list.total_bytes_text)
               .reported(reporter))
        break;
      const SaveAnswer saved = save_file_list(open_list, areas, area_index).reported(reporter);
      if (saved) reporter.line("      Header written\n");
      return saved;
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

  // What is reported from here to the return counts for this area.
  struct AreaWork {
    Reporter& reporter;
    ~AreaWork() { reporter.area_ends(); }
  } area_work{reporter};
  reporter.area_begins(area_index + 1, areas.at(area_index).list_file);
  const KeepingJob keeping(batch_action(run_mode, area_index + 1), area_index + 1);
  FileList& list = work.open_list.list;
  std::unique_ptr<ProgressNotice> status;
  int result = RUN_NEXT;
  const std::string path(areas.at(area_index).list_file);
  // A list that another program changed between the load and the save is
  // loaded again and the job done over on what the file now holds (the
  // uploads it recorded behind the list's Ctrl-Z among them).
  for (int run = 1;; ++run) {
    if (!load_for_job(list, areas, area_index, run_mode, reporter)) return RUN_NEXT;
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

void run_batch_job(Workspace& work, RunMode run_mode, bool all_areas, int area_index,
                   Reporter& reporter) {
  const AreaTable& areas = work.areas;
  if (all_areas) {
    for (int i = 0; i < areas.count(); ++i) run_on_area(work, run_mode, i, reporter, "");
    return;
  }
  if (area_index < 0 || area_index >= areas.count()) {
    const int n = areas.count();
    // An index below the table may be -INT_MAX - 1 + 1; counted in long long.
    reporter.not_done("Area " + std::to_string(static_cast<long long>(area_index) + 1) +
                      " does not exist: " + std::to_string(n) + (n == 1 ? " area" : " areas") +
                      "\n");
    return;
  }
  const std::uint8_t kind = areas.at(area_index).kind;
  if (run_mode != RUN_IMPORT && kind != AREA_NORMAL && config.cdrom_in_global == 0) {
    reporter.not_done(area_line(kind == AREA_CDROM ? "Area %d is a CD-ROM area; passed over\n"
                                                   : "Area %d is an external area; passed over\n",
                                area_index + 1));
    return;
  }
  run_on_area(work, run_mode, area_index, reporter, "");
}

}  // namespace koram
