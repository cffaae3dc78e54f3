#include "dialog/report.h"

#include <cstdio>
#include <optional>
#include <string>

#include "config/configuration.h"
#include "dialog/messages.h"
#include "platform/files/dos_file.h"
#include "platform/files/text_reader.h"
#include "platform/machine/clock.h"
#include "platform/terminal/console.h"
#include "platform/terminal/window.h"

namespace koram {

void log_error(std::string_view first, std::string_view second) {
  std::string entry = format_time("%a, %b %d,%Y  %I:%M:%S %p", local_now());
  entry += '\n';
  entry.append(first);
  entry += '\n';
  entry.append(second);
  entry += '\n';
  DosFile f;
  if (!f.open_append(ERROR_LOG_NAME, Share::deny_none)) return;
  f.write(to_dos_text(entry));
}

namespace {

void write_out(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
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

void BatchReporter::error(std::string_view first, std::string_view second) {
  log_error(first, second);
}

void BatchReporter::remark(std::string_view, std::string_view) {}

void BatchReporter::list_in_use(std::string_view path) {
  log_error(path, "is in use by another program.");
}

void BatchReporter::list_missing(std::string_view, std::string_view) {
  log_error("KOFILES does not exist", "");
}

std::unique_ptr<ProgressNotice> BatchReporter::progress(std::string_view line, int,
                                                        std::string_view) {
  write_out(line);
  return nullptr;
}

void BatchReporter::line(std::string_view text) { write_out(text); }

std::unique_ptr<ProgressNotice> BatchReporter::area_status(int) { return nullptr; }

}  // namespace koram
