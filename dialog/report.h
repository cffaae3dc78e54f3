// Where what happened reaches the sysop. A job hands its outcomes, its
// progress and its notes to one Reporter: on screen that is the error window
// and the status windows; in a batch run it is koram.err and standard output.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace koram {

constexpr const char* ERROR_LOG_NAME = "koram.err";
// koram.err past this size is renamed to koram.err.1 (one old copy is kept)
// before the next entry is written.
constexpr std::int64_t ERROR_LOG_LIMIT = 1024 * 1024;

// Appends a three-line entry to koram.err: the time, then the two texts.
// While an area's list is worked on (LogArea) a fourth line names it:
// "Area N: " and the list's DOS path. An error log that cannot be opened, or
// that is no plain file (a link, a FIFO), loses the entry, nothing more.
void log_error(std::string_view first, std::string_view second);

// While one lives, every entry of koram.err names the area (counted from 1)
// and its list.
class LogArea {
 public:
  LogArea(int area_number, std::string_view list_path);
  ~LogArea();
  LogArea(const LogArea&) = delete;
  LogArea& operator=(const LogArea&) = delete;
};

// A notice that stays up while a long job runs and is gone when destroyed.
class ProgressNotice {
 public:
  virtual ~ProgressNotice() = default;
  // Writes text at column col of the notice's row and shows the screen.
  virtual void show(int col, std::string_view text) = 0;
  // Shows the screen with the notice as it stands.
  virtual void present() = 0;
};

class Reporter {
 public:
  virtual ~Reporter() = default;

  // Whether a sysop sits at the screen to answer a question.
  virtual bool attended() const = 0;

  // An outcome the sysop must see: on screen the error window, which waits
  // for a key; in a batch run an entry in koram.err.
  virtual void error(std::string_view first, std::string_view second) = 0;
  // Something worth telling a sysop at the screen; a batch run passes it over.
  virtual void remark(std::string_view first, std::string_view second) = 0;
  // A list file given up because another program holds it. On screen the
  // sysop has watched the countdown and nothing more is shown; a batch run
  // logs the path, so an unattended run says which list it skipped.
  virtual void list_in_use(std::string_view path) = 0;
  // A list file that does not exist; error_text says why it cannot be opened.
  virtual void list_missing(std::string_view path, std::string_view error_text) = 0;

  // A long job begins. In a batch run line goes to standard output and the
  // answer is null; on screen the small status window at row 10, column 30
  // opens with label at column label_col of its row 1, not yet shown.
  virtual std::unique_ptr<ProgressNotice> progress(std::string_view line, int label_col,
                                                   std::string_view label) = 0;
  // A line of a batch run's account of its work on standard output; on
  // screen there is none.
  virtual void line(std::string_view text) = 0;
  // On screen the status bar at row 20 that names the area being worked on;
  // a batch run has none (null).
  virtual std::unique_ptr<ProgressNotice> area_status(int area_number) = 0;

  // The work on one area's list (area counted from 1) begins; what is
  // reported until the next area counts for this one.
  virtual void area_begins(int area_number, std::string_view list_path) = 0;
  // The work on that area is over: entries of koram.err name no area again.
  virtual void area_ends() = 0;
  // Something a batch run was asked to do and did not, with the reason; on
  // screen there is none.
  virtual void not_done(std::string_view text) = 0;
};

// The sysop at the screen.
class ScreenReporter final : public Reporter {
 public:
  bool attended() const override { return true; }
  void error(std::string_view first, std::string_view second) override;
  void remark(std::string_view first, std::string_view second) override;
  void list_in_use(std::string_view path) override;
  void list_missing(std::string_view path, std::string_view error_text) override;
  std::unique_ptr<ProgressNotice> progress(std::string_view line, int label_col,
                                           std::string_view label) override;
  void line(std::string_view text) override;
  std::unique_ptr<ProgressNotice> area_status(int area_number) override;
  void area_begins(int, std::string_view) override {}
  void area_ends() override {}
  void not_done(std::string_view) override {}
};

// A run without the screen: koram.err, standard output and standard error.
// Every outcome of a batch run is written here. An area whose work failed
// (an error, a list held by another program) is counted once however often
// it is worked on; a list that does not exist is named on standard error
// and in koram.err but is no failure.
class BatchReporter final : public Reporter {
 public:
  ~BatchReporter() override;
  bool attended() const override { return false; }
  void error(std::string_view first, std::string_view second) override;
  void remark(std::string_view first, std::string_view second) override;
  void list_in_use(std::string_view path) override;
  void list_missing(std::string_view path, std::string_view error_text) override;
  std::unique_ptr<ProgressNotice> progress(std::string_view line, int label_col,
                                           std::string_view label) override;
  void line(std::string_view text) override;
  std::unique_ptr<ProgressNotice> area_status(int area_number) override;
  void area_begins(int area_number, std::string_view list_path) override;
  void area_ends() override;
  void not_done(std::string_view text) override;

  // Standard output holds a document (JSON, an export to "-"): from now on
  // the progress lines go to standard error, and so do the run's last words
  // (standard_output_holds_document).
  void document_on_standard_output();

  // The areas whose work failed in the run so far.
  std::size_t failed_areas() const { return failed_.size(); }
  // An area (counted from 1) that could not be worked on at all counts as
  // failed.
  void area_not_done(int area_number) { failed_.insert(area_number); }
  // The run has found problems it reports (the check of the areas).
  void problems_found() { problems_ = true; }
  // Ends the run: with failed areas "N areas not done; see koram.err" on
  // standard error and EXIT_AREAS_NOT_DONE; otherwise EXIT_PROBLEMS_FOUND
  // when problems were found, else 0.
  int run_ends();

 private:
  void area_failed();

  void write_line(std::string_view text) const;

  int area_ = 0;
  bool document_ = false;
  bool problems_ = false;
  std::unique_ptr<LogArea> log_area_;
  std::set<int> failed_;
};

// Whether a batch run of this process has put a document on standard output,
// which then holds nothing else: the final "Error: Exit Code" line goes to
// standard error.
bool standard_output_holds_document();

// The exit code of a batch run in which the work of an area failed.
constexpr int EXIT_AREAS_NOT_DONE = 3;
// The exit code of a run that found and reported problems (the check), all
// its areas done.
constexpr int EXIT_PROBLEMS_FOUND = 4;

}  // namespace koram
