// Test support for the file area screen: a small BBS tree with one area whose
// KOFILES.BBS the test writes, the configuration's default colours, a fixed
// clock, and a headless console that keeps the screen as it stood when each
// key was read (and can act on the tree at a given key).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_table.h"
#include "config/configuration.h"
#include "file_list/file_list.h"
#include "platform/machine/clock.h"
#include "platform/terminal/console.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/list_view.h"
#include "platform/terminal/screen.h"
#include "platform/testing/headless.h"
#include "platform/testing/screen_text.h"
#include "platform/testing/test_clock.h"
#include "tests/areas/area_fixture.h"
#include "tests/support/entry_text.h"
#include "tests/support/recording_console.h"
#include "tests/support/temp_dir.h"

namespace koram::area_screen_test {

using test_support::hex;
using test_support::RecordingBackend;

// A first line: name in 12 columns, size text right-justified in 9, two
// blanks, the date, two blanks, the description.
inline std::string entry_line(std::string_view name, std::string_view size, std::string_view date,
                              std::string_view description) {
  return test_support::first_line(name, size, date, description);
}

// n entries FILE0001.ZIP ... each of size 1,000 and dated 01-02-94.
inline std::vector<std::string> numbered_entries(int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "FILE%04d.ZIP", i);
    out.push_back(entry_line(name, "1,000", "01-02-94", "File number " + std::to_string(i)));
  }
  return out;
}

// Row r of a kept screen as UTF-8, trailing blanks dropped.
inline std::string text_of(const Screen& s, int r) {
  std::string t = screen_row_text(s, r);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// A whole kept screen as UTF-8, each row followed by '\n'.
inline std::string screen_text_of(const Screen& s) { return test_support::whole_screen(s); }

// The area "Test files" (index 0 of test_files_area()) with its list at
// C:\FILES\KOFILES.BBS.
class AreaScreen : public testing::Test {
 protected:
  AreaScreen() {
    default_configuration(config);
    auto backend = std::make_unique<RecordingBackend>();
    backend_ = backend.get();
    console_start(std::move(backend));
    test_clock_install(clock_start());
    std::filesystem::create_directories(list_path().parent_path());
  }
  ~AreaScreen() override {
    console_stop();
    test_clock_remove();
    default_configuration(config);
  }

  // The table of the one area.
  static AreaTable test_files_area() {
    const area_entry areas[] = {
        {"Test files", "C:\\FILES\\", "C:\\FILES\\KOFILES.BBS", AREA_NORMAL},
    };
    return AreaTable(areas, test::AreaDir::location());
  }

  // Tue Mar 15 1994 14:05:00 local time.
  static std::time_t clock_start() {
    std::tm t{};
    t.tm_year = 94;
    t.tm_mon = 2;
    t.tm_mday = 15;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_isdst = -1;
    return std::mktime(&t);
  }

  std::filesystem::path list_path() const { return dir.drive_path('C', "FILES/KOFILES.BBS"); }

  // Writes KOFILES.BBS: the lines with CR LF and a final Ctrl-Z.
  void write_list(const std::vector<std::string>& lines) const {
    std::string bytes;
    for (const auto& l : lines) bytes += l + "\r\n";
    bytes += '\x1A';
    test::AreaDir::write(list_path(), bytes);
  }
  std::string list_bytes() const { return test_support::read_file(list_path()); }

  void keys(std::initializer_list<Key> k) { backend_->push_keys(k); }
  // The screen as it stood when key n (from 0) was read.
  const Screen& at_key(std::size_t n) const { return backend_->seen.at(n); }
  std::size_t keys_read() const { return backend_->seen.size(); }

  test::AreaDir dir;
  RecordingBackend* backend_;
};

}  // namespace koram::area_screen_test
