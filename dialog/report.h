// Where what happened reaches the sysop. A job hands its outcomes, its
// progress and its notes to one Reporter: on screen that is the error window
// and the status windows; in a batch run it is koram.err and standard output.
#pragma once

#include <memory>
#include <string_view>

namespace koram {

constexpr const char* ERROR_LOG_NAME = "koram.err";

// Appends a three-line entry to koram.err: the time, then the two texts. An
// error log that cannot be opened loses the entry, nothing more.
void log_error(std::string_view first, std::string_view second);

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
};

// A run without the screen: koram.err and standard output. Every outcome of
// a batch run is written here.
class BatchReporter final : public Reporter {
 public:
  bool attended() const override { return false; }
  void error(std::string_view first, std::string_view second) override;
  void remark(std::string_view first, std::string_view second) override;
  void list_in_use(std::string_view path) override;
  void list_missing(std::string_view path, std::string_view error_text) override;
  std::unique_ptr<ProgressNotice> progress(std::string_view line, int label_col,
                                           std::string_view label) override;
  void line(std::string_view text) override;
  std::unique_ptr<ProgressNotice> area_status(int area_number) override;
};

}  // namespace koram
