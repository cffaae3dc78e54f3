/*
 * Checks a sysop's export choices, turns them into a request and a header, and runs the lists
 * through the writer for the chosen format. Choices are checked before any output is opened, so a
 * bad format or date leaves the output untouched. The web page goes to a directory and returns
 * early; the other formats share one OutputFile, and only the text lists can go on to a ZIP
 * archive.
 */
#include "export/export_command.h"

#include <memory>
#include <string_view>

#include "export/json_list.h"
#include "export/list_export.h"
#include "export/output_file.h"
#include "export/text_list.h"
#include "export/web_page.h"
#include "export/zip_copy.h"
#include "platform/files/dos_path.h"
#include "platform/files/file_error.h"
#include "platform/machine/clock.h"

namespace koram {

namespace {

// The ZIP archive beside a text list: same directory, the name callers
// expect.
std::string zip_path_beside(const std::string& output, const std::string& name) {
  // Both separators count: "C:\OUT\LIST.TXT" gives "C:\OUT\ALLFILES.ZIP", and a bare file name
  // gives just the archive's name.
  const std::size_t slash = output.find_last_of("/\\");
  return (slash == std::string::npos ? std::string() : output.substr(0, slash + 1)) + name;
}

}  // namespace

std::string ExportOutcome::message() const {
  if (problem.empty()) return "";
  return problem + (list_written ? "; the list itself is written" : "; nothing written");
}

ExportOutcome run_export(const AreaTable& areas, const ExportJob& job, Reporter& reporter,
                         const std::function<void(int number, int place, int count)>& progress) {
  const bool newer = job.format == "newfiles";
  const bool json = job.format == "json";
  const bool html = job.format == "html";
  if (!newer && !json && !html && job.format != "allfiles")
    return {"Unknown export format \"" + job.format + "\""};

  // The clock is read once, so the header's time and a start date counted in days back rest on the
  // same moment.
  const std::tm now = local_now();
  ExportRequest request;
  request.areas = job.areas;
  if (request.areas.empty()) {
    std::string problem;
    request.areas = searchable_areas(areas, problem);
    if (!problem.empty()) return {problem};
  }
  if (newer) {
    const std::string when = job.since.empty() ? NEWFILES_DEFAULT_SINCE : job.since;
    request.since = since_date(when, now);
    if (!request.since) return {"Not a number of days or a date YYYY-MM-DD: " + when};
  }
  // Only the JSON list asks for the search on disk; its writer puts out the exists flag of each
  // entry.
  request.look_for_files = json;
  request.text = json || html ? EntryText::description : EntryText::lines;

  ExportHeader header;
  header.generated = iso_time(now);
  header.bbs_directory = areas.location.bbs_dir;
  header.since = request.since;

  std::string problem;
  if (html) {
    // The page's files go into a directory, made when it is missing.
    std::string directory;
    int err = 0;
    if (!translate_path_for_writing(job.output, directory, err))
      return {job.output + ": " + error_text(err)};
    const std::unique_ptr<ExportWriter> writer = make_web_page_writer(directory, job.url_prefix);
    return {export_lists(areas, request, header, *writer, reporter, progress)};
  }
  OutputFile out;
  if (!out.open(job.output, problem)) return {problem};
  // JsonWriter keeps a reference to out, so out is declared before the writer and outlives it.
  const std::unique_ptr<ExportWriter> writer =
      json ? make_json_writer(out) : make_text_list_writer(out);
  problem = export_lists(areas, request, header, *writer, reporter, progress);
  // The run is over here if the export failed or no archive applies. Standard output has no file
  // that could be packed.
  if (!problem.empty() || !job.zip || json || out.to_standard_output()) return {problem};

  const std::string base = newer ? "NEWFILES" : "ALLFILES";
  std::string zip_problem;
  // The archive is made from the finished list, so a failure here still reports the list as
  // written.
  if (!zip_copy(out.host_path(), zip_path_beside(job.output, base + ".ZIP"), base + ".TXT",
                now_seconds(), zip_problem))
    return {zip_problem, true};
  return {};
}

}  // namespace koram
