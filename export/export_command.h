// One export of the lists for callers, from the choices a sysop makes (on
// the command line or in the "Lists for callers" window) to the files in
// place.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "areas/area_table.h"
#include "dialog/report.h"

namespace koram {

// The formats, by the names the sysop gives them.
constexpr const char* EXPORT_FORMATS[] = {"allfiles", "newfiles", "json", "html"};
// Days back a newer-files list covers when no WHEN is given.
constexpr const char* NEWFILES_DEFAULT_SINCE = "7";

struct ExportJob {
  std::string format;      // one of EXPORT_FORMATS
  std::string output;      // the file ("-" for standard output), for html a directory
  std::vector<int> areas;  // area numbers from 1; empty for the areas callers may search
  std::string since;       // WHEN for newfiles: days back, or YYYY-MM-DD; "" for the default
  std::string url_prefix;  // for html
  bool zip = false;        // the text lists also as ALLFILES.ZIP / NEWFILES.ZIP
};

// How an export ended: problem is "" when every file is in place, else the
// reason in words, naming the file or the area. Then no file of the export
// was written, unless list_written says the text list is in place and only
// its ZIP archive could not be made.
struct ExportOutcome {
  std::string problem;
  bool list_written = false;
  // The text to tell the sysop: the problem and what became of the files.
  std::string message() const;
};

// Runs the export over the area table (loaded). progress is called before
// each area with its number, its place in the run and the number of areas.
ExportOutcome run_export(const AreaTable& areas, const ExportJob& job, Reporter& reporter,
                         const std::function<void(int number, int place, int count)>& progress);

}  // namespace koram
