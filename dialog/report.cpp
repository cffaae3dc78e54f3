/*
 * Carries messages from a running job to the sysop, either as windows on the screen or, in a batch
 * run, as plain lines and entries in koram.err. A batch run puts its work on an area between
 * area_begins and area_ends; errors in between are charged to that area, and run_ends turns them
 * into the exit code. The area is also held in a variable shared by the whole file, so log_error
 * can name it without being told.
 */
#include "dialog/report.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "config/configuration.h"
#include "dialog/messages.h"
#include "platform/files/dos_file.h"
#include "platform/files/dos_path.h"
#include "platform/files/text_reader.h"
#include "platform/machine/clock.h"
#include "platform/terminal/console.h"
#include "platform/terminal/window.h"

namespace koram {

namespace {

// The area whose list is worked on, for the entries of koram.err.
struct LoggedArea {
  int number = 0;
  std::string list_path;
};
// Empty while no area is worked on; log_error then leaves out the area line.
std::optional<LoggedArea> logged_area;

// Opens koram.err for appending. One past ERROR_LOG_LIMIT is first renamed to
// koram.err.1 over the old copy. Only a plain file of that name is written:
// a link or a FIFO in its place is left alone and the entry dropped, and the
// rename moves the name alone, so a link in the place of koram.err.1 is
// replaced, never followed.
bool open_error_log(DosFile& f) {
  std::string host;
  int err = 0;
  if (!translate_path(ERROR_LOG_NAME, host, err)) return false;
  struct stat st {};
  // A log that does not exist yet fails here and goes straight on to the open.
  if (lstat(host.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return false;
    // The size is looked at before the entry is added, so a log of exactly the limit is still
    // written on and only the next entry finds it too long.
    if (st.st_size > ERROR_LOG_LIMIT) {
      std::error_code ec;
      // A log that cannot be renamed is written on.
      std::filesystem::rename(host, host + ".1", ec);
    }
  }
  return f.open_append(ERROR_LOG_NAME, Share::deny_none);
}

}  // namespace

// There is one slot and no stack: a second LogArea replaces the area of the first, and the end of
// either one empties the slot.
LogArea::LogArea(int area_number, std::string_view list_path) {
  logged_area = LoggedArea{area_number, std::string(list_path)};
}

LogArea::~LogArea() { logged_area.reset(); }

void log_error(std::string_view first, std::string_view second) {
  std::string entry = format_time("%a, %b %d,%Y  %I:%M:%S %p", local_now());
  entry += '\n';
  entry.append(first);
  entry += '\n';
  entry.append(second);
  entry += '\n';
  if (logged_area) {
    entry += "Area " + std::to_string(logged_area->number) + ": " + logged_area->list_path + '\n';
  }
  DosFile f;
  // An entry whose log cannot be opened is dropped, and the caller is not told.
  if (!open_error_log(f)) return;
  // The lines are joined with a bare newline above; to_dos_text gives them the CR LF ends the log
  // has on disk.
  f.write(to_dos_text(entry));
}

namespace {

void write_out(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Brings the line out at once, also when standard output is a pipe or a file and would be
  // buffered.
  std::fflush(stdout);
}

// A window that stays open while a job runs.
class WindowNotice final : public ProgressNotice {
 public:
  WindowNotice(int row, int col, int width, int height, bool shadow)
      : window_(row, col, width, height, colour_status(), colour_status(), Border::single_line,
                shadow) {}
  void show(int col, std::string_view text) override {
    window_.put(1, col, text);
    flush_screen();
  }
  void present() override { flush_screen(); }
  Window& window() { return window_; }

 private:
  Window window_;
};

}  // namespace

void ScreenReporter::error(std::string_view first, std::string_view second) {
  report_error(first, second, false);
}

void ScreenReporter::remark(std::string_view first, std::string_view second) {
  report_error(first, second, false);
}

void ScreenReporter::list_in_use(std::string_view) {}

void ScreenReporter::list_missing(std::string_view path, std::string_view error_text) {
  report_error(path, error_text, false);
}

std::unique_ptr<ProgressNotice> ScreenReporter::progress(std::string_view, int label_col,
                                                         std::string_view label) {
  // The window belongs to the returned notice and closes when the caller lets go of it.
  auto notice = std::make_unique<WindowNotice>(10, 30, 27, 3, true);
  notice->window().put(1, label_col, label);
  return notice;
}

void ScreenReporter::line(std::string_view) {}

std::unique_ptr<ProgressNotice> ScreenReporter::area_status(int area_number) {
  auto notice = std::make_unique<WindowNotice>(20, 0, 78, 2, false);
  notice->window().put(0, 32, "Working on Area");
  notice->window().put(1, 38, std::to_string(area_number) + "   ");
  return notice;
}

namespace {
// Once set it stays set until the program ends, whatever becomes of the reporter that set it.
bool document_on_stdout = false;
}  // namespace

bool standard_output_holds_document() { return document_on_stdout; }

BatchReporter::~BatchReporter() = default;

void BatchReporter::document_on_standard_output() {
  document_ = true;
  document_on_stdout = true;
}

void BatchReporter::area_failed() {
  // Area 0 means that no area is open: such an error is in the log but does not count as a failed
  // area.
  if (area_ > 0) failed_.insert(area_);
}

void BatchReporter::error(std::string_view first, std::string_view second) {
  log_error(first, second);
  area_failed();
}

void BatchReporter::remark(std::string_view, std::string_view) {}

void BatchReporter::list_in_use(std::string_view path) {
  log_error(path, "is in use by another program.");
  area_failed();
}

// An area retired without its list is no failure of the run.
void BatchReporter::list_missing(std::string_view path, std::string_view) {
  log_error("KOFILES does not exist", "");
  std::string text = "Area " + std::to_string(area_) + ": ";
  text.append(path);
  text += " does not exist\n";
  // Goes to standard error without area_failed, so the exit code is not touched.
  not_done(text);
}

void BatchReporter::write_line(std::string_view text) const {
  // With a document on standard output the lines go to standard error, so they do not end up in
  // the middle of it.
  if (!document_) return write_out(text);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

std::unique_ptr<ProgressNotice> BatchReporter::progress(std::string_view line, int,
                                                        std::string_view) {
  write_line(line);
  // There is no window in a batch run, so callers have to expect a null notice.
  return nullptr;
}

void BatchReporter::line(std::string_view text) { write_line(text); }

std::unique_ptr<ProgressNotice> BatchReporter::area_status(int) { return nullptr; }

void BatchReporter::area_begins(int area_number, std::string_view list_path) {
  area_ = area_number;
  // The old LogArea must go first. Assigning over it would build the new one and only then destroy
  // the old, whose destructor would clear the area just set.
  log_area_.reset();
  log_area_ = std::make_unique<LogArea>(area_number, list_path);
}

void BatchReporter::area_ends() {
  log_area_.reset();
  area_ = 0;
}

void BatchReporter::not_done(std::string_view text) {
  // Pushes out earlier lines first, so the message follows them when both streams lead to the same
  // place.
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

int BatchReporter::run_ends() {
  // Closes an area still open; without one it changes nothing.
  area_ends();
  // Failed areas outrank problems found: a run with both returns EXIT_AREAS_NOT_DONE.
  if (failed_.empty()) return problems_ ? EXIT_PROBLEMS_FOUND : 0;
  const std::size_t n = failed_.size();
  not_done(std::to_string(n) + (n == 1 ? " area" : " areas") + " not done; see koram.err\n");
  return EXIT_AREAS_NOT_DONE;
}

}  // namespace koram
