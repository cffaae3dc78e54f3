// The lists for callers: the chosen areas read one at a time into the export
// model, entry by entry as the file area screen reads them, and handed to a
// writer. Nothing on disk is changed but the writer's own output.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_table.h"
#include "dialog/report.h"
#include "export/export_model.h"
#include "file_list/file_list.h"

namespace koram {

class FileLocator;

// The date column of an entry's first line (mm-dd-yy, columns 23..30) read
// with the sort's rule for the year: 00..79 are 2000..2079, 80..99 the
// 1900s. None when the column holds no date (a month outside 1..12, a day
// outside 1..31, anything but digits and the two hyphens).
std::optional<ExportDate> entry_date(std::string_view first_line);

// The date of a local time.
ExportDate date_of(const std::tm& t);

// WHEN of a newer-files list: a number of days back from today (0 is
// today) or a date "YYYY-MM-DD". None when it is neither.
std::optional<ExportDate> since_date(std::string_view when, const std::tm& today);

// The description of an entry as the description viewer shows it: the
// pieces of the first line's description column, then those of each
// continuation line, each line-break mark starting a new piece.
std::vector<std::string> entry_description(const file_entry& entry);

// What of an entry a writer reads besides its fields: the text lists its
// lines, JSON and the web page its description.
enum class EntryText { lines, description, both };

// One entry of a list in the export model. locator, when given, tells
// whether its file is in the area's directories.
ExportEntry export_entry(const file_entry& entry, FileLocator* locator,
                         EntryText text = EntryText::both);

// The areas an export covers by default, as numbers counted from 1: those of
// KOFAREA.DAT whose search flag is set. External areas, and areas callers
// cannot search, are left out. Empty with problem set when KOFAREA.DAT
// cannot be read.
std::vector<int> searchable_areas(const AreaTable& areas, std::string& problem);

// What one export is asked to do.
struct ExportRequest {
  std::vector<int> areas;            // area numbers, counted from 1, in order
  std::optional<ExportDate> since;   // only entries dated on or after it
  bool look_for_files = false;       // fill each entry's exists
  EntryText text = EntryText::both;  // what of each entry's text to fill
};

// Reads each area of the request and hands it to writer, between the
// writer's begin and finish. progress is called before each area with its
// number and its place in the run (from 1) and the number of areas. The
// answer is "" when the writer's files are in place, else the reason in
// words: an area number that the table does not have, a list that another
// program holds or that cannot be read, or the writer's own reason. Then
// finish is not called, and the writer, once destroyed, leaves nothing of
// the export behind.
std::string export_lists(const AreaTable& areas, const ExportRequest& request,
                         const ExportHeader& header, ExportWriter& writer, Reporter& reporter,
                         const std::function<void(int number, int place, int count)>& progress);

// The ISO 8601 local time with its offset ("2026-12-18T11:20:00+01:00").
std::string iso_time(const std::tm& t);

}  // namespace koram
