/*
 * Turns a request for the lists into an ExportJob and hands it to run_export, either from the
 * options of a command line run or from two fields typed in a window. The command line path loads
 * and frees the area table itself and answers an exit code; the window path works over the table
 * already loaded and leaves it loaded. In the window the answers pass from the answers file
 * through ask_lists, which asks again until both pass its checks, and on to the job. Both paths
 * judge the result by outcome.problem alone, where empty means success.
 */
#include "frame/lists_for_callers.h"

#include <cstdio>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "dialog/messages.h"
#include "export/export_command.h"
#include "frame/startup.h"
#include "platform/files/dos_file.h"
#include "platform/files/replace.h"
#include "platform/files/text.h"
#include "platform/terminal/console.h"
#include "platform/terminal/field.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/window.h"
#include "screen/area_picker.h"

namespace koram {

namespace {

// An export option added to RunOptions has no effect until it is copied here as well.
ExportJob job_of(const RunOptions& run) {
  ExportJob job;
  job.format = run.export_format;
  job.output = run.output;
  job.areas = run.areas;
  job.since = run.since;
  job.url_prefix = run.url_prefix;
  job.zip = run.zip;
  return job;
}

}  // namespace

int run_export_command(Workspace& work, const RunOptions& run, BatchReporter& reporter) {
  AreaTable& areas = work.areas;
  if (const int code = load_area_table(areas, true)) return code;
  const ExportOutcome outcome =
      run_export(areas, job_of(run), reporter, [&reporter](int number, int, int) {
        reporter.line("   Exporting area " + std::to_string(number) + "\n");
      });
  // Freed before the outcome is looked at, so that success and failure both release the table.
  areas.free();
  if (outcome.problem.empty()) return 0;
  log_error("Export of the lists for callers failed", outcome.message());
  // What is still buffered for stdout goes out first, so that the error comes after it when both
  // streams end in the same place.
  std::fflush(stdout);
  std::fprintf(stderr, "KORAM: %s\n", outcome.message().c_str());
  return EXIT_AREAS_NOT_DONE;
}

// ----------------------------------------------------------------- the window

namespace {

// Wide enough for the longest names offered, allfiles and newfiles, at eight letters each.
constexpr int FORMAT_FIELD = 8;
constexpr int OUTPUT_FIELD = 50;
constexpr std::uint8_t FIELD_ATTR = 0x0F;

struct ListsAnswers {
  std::string format = "allfiles";
  std::string output = "ALLFILES.TXT";
};

// The last answers, one a line; the defaults where the file is missing or
// says nothing.
ListsAnswers last_answers() {
  ListsAnswers answers;
  DosFile f;
  if (!f.open(LISTS_ANSWERS_FILE, Access::read, Share::deny_none)) return answers;
  // Room to spare: the two fields at full width with their line ends come to 8 + 2 + 50 + 2 = 62
  // bytes.
  std::string text(512, '\0');
  const long got = f.read(text.data(), text.size());
  // A failed or empty read leaves no text, so no line is found below and both defaults stand.
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // For "html\r\nC:\WEB\r\n" the first '\n' is at 5, so the line is "html" once its '\r' is
  // dropped and start becomes 6; the second '\n' is at 13, start becomes 14, the size, and the
  // loop ends without an empty third line. A last line with no '\n' runs to the end of the text.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  // Each line is judged alone, so an empty format keeps its default while the output is still
  // taken. The format may be an unknown one here; ask_lists checks it before it is used.
  if (lines.size() >= 1 && !lines[0].empty()) answers.format = lines[0];
  if (lines.size() >= 2 && !lines[1].empty()) answers.output = lines[1];
  return answers;
}

void keep_answers(const ListsAnswers& answers) {
  int err = 0;
  // Losing the answers costs the sysop only typing them again.
  replace_file(LISTS_ANSWERS_FILE, answers.format + "\r\n" + answers.output + "\r\n", err);
}

// The comparison is exact, so the caller has to pass the name in lower case and without blanks.
bool known_format(const std::string& format) {
  for (const char* f : EXPORT_FORMATS)
    if (format == f) return true;
  return false;
}

// Takes off the padding of a field; blanks inside the text stay, and a field of nothing but spaces
// becomes empty, which ask_lists relies on to refuse it.
std::string trimmed(std::string text) {
  trim_trailing_blanks(text);
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

// Asks for the format and the output; false for Esc.
bool ask_lists(ListsAnswers& answers) {
  Window w(8, 8, 64, 7, colour_input(), colour_input(), Border::single_line, true);
  w.title_top("[ Lists for callers ]", Align::centre, colour_hilite_on(colour_input()));
  w.put(1, 2, "Format");
  w.put(2, 2, "allfiles, newfiles, json or html");
  w.put(4, 2, "Output");
  std::string format = answers.format;
  std::string output = answers.output;
  // Pads to the full width of the field, and cuts a kept answer that is longer.
  format.resize(FORMAT_FIELD, ' ');
  output.resize(OUTPUT_FIELD, ' ');
  w.put(1, 10, format, FIELD_ATTR);
  w.put(4, 10, output, FIELD_ATTR);
  int field = 0;
  for (;;) {
    Key k;
    if (field == 0) {
      format.resize(FORMAT_FIELD, ' ');
      k = input_field(w, 1, 10, format, std::string(FORMAT_FIELD, 't'), ' ', FIELD_ATTR,
                      GLOBAL_HELP_TOPIC);
    } else {
      output.resize(OUTPUT_FIELD, ' ');
      k = input_field(w, 4, 10, output, std::string(OUTPUT_FIELD, 't'), ' ', FIELD_ATTR,
                      GLOBAL_HELP_TOPIC);
    }
    // The caller must drop answers on false: an earlier try that failed the checks below has
    // already overwritten them.
    if (k == key::ESC) return false;
    // Enter on the format goes on to the output; Enter on the output (or
    // Ctrl-S on either) takes both.
    if (k != key::CTRL_S && (field == 0 || k != key::ENTER)) {
      // From the format, Up and Shift-Tab stay where they are and other keys go on to the output;
      // from the output, whatever key gets here goes back to the format.
      field = field == 0 && k != key::UP && k != key::SHIFT_TAB ? 1 : 0;
      continue;
    }
    answers.format = lower_case(trimmed(format));
    answers.output = trimmed(output);
    if (!known_format(answers.format)) {
      report_error("Format: allfiles, newfiles, json or html", answers.format, false);
      field = 0;
      continue;
    }
    // A lone "-", by convention the name of standard output, is refused like an empty path: the
    // window takes only a path to write to.
    if (answers.output.empty() || answers.output == "-") {
      report_error("Output: the file to write", "(for html, the directory)", false);
      continue;
    }
    return true;
  }
}

}  // namespace

void lists_for_callers(Workspace& work) {
  ListsAnswers answers = last_answers();
  if (!ask_lists(answers)) return;
  // Kept before the export runs, so that after a failed one the window offers the same answers
  // again.
  keep_answers(answers);

  // Only these two fields are asked for; the areas, since, url_prefix and zip stay as ExportJob
  // sets them.
  ExportJob job;
  job.format = answers.format;
  job.output = answers.output;
  ScreenReporter reporter;
  // Declared outside the block so that it outlives the status window, which is closed before the
  // result is shown.
  ExportOutcome outcome;
  {
    Window status(20, 0, 78, 2, colour_status(), colour_status(), Border::single_line, false);
    status.put(0, 28, "Writing the lists for callers");
    outcome = run_export(work.areas, job, reporter, [&status](int number, int place, int count) {
      // Three ints of at most 11 characters and 12 of fixed text make 45, so the line always fits.
      char text[64];
      std::snprintf(text, sizeof text, "Area %d (%d of %d)", number, place, count);
      // The blanks wipe out what a longer line for an earlier area left behind.
      status.put(1, 28, std::string(text) + std::string(20, ' '));
      flush_screen();
    });
  }
  if (!outcome.problem.empty()) {
    report_error("The lists for callers are not written", outcome.message(), false);
    return;
  }
  Window done(10, 8, 64, 4, colour_status(), colour_status(), Border::single_line, true);
  done.put(0, 2, "The lists for callers are written:");
  done.put(1, 2, answers.output.substr(0, 58));
  done.put(2, 2, "Press any key");
  read_key();
}

}  // namespace koram
