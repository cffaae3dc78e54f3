// Test support for the commands on files and entries (file operations,
// descriptions, external programs): the area "Test files" of the file area
// screen's tests (C:\FILES\, drives C:, D: and E: mapped), its list
// loaded and shown in a list window, and helpers for its files and entries.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dialog/copy.h"
#include "file_list/file_list.h"
#include "platform/terminal/list_view.h"
#include "screen/file_area.h"
#include "tests/screen/area_screen_fixture.h"
#include "tests/support/recording_console.h"

namespace koram::file_ops_test {

using area_screen_test::entry_line;
using area_screen_test::text_of;
using test_support::hex;

class FileOps : public area_screen_test::AreaScreen {
 protected:
  // Writes KOFILES.BBS, loads it and shows it with the first entry
  // highlighted.
  void open(const std::vector<std::string>& lines) {
    write_list(lines);
    ScreenReporter sysop;
    ASSERT_TRUE(load_file_list(open_list.list, areas, 0, sysop).reported(sysop));
    open_list.view = fresh_list_view(open_list.list.last_entry());
    window.emplace();
    draw_rows(open_list);
  }

  // A file of the area's directory C:\FILES\, or under another drive.
  void put_file(const std::string& name, const std::string& bytes, char drive = 'C',
                const std::string& folder = "FILES") const {
    test::AreaDir::write(dir.drive_path(drive, folder + "/" + name), bytes);
  }
  std::filesystem::path host(char drive, const std::string& rel) const {
    return dir.drive_path(drive, rel);
  }
  bool exists(char drive, const std::string& rel) const {
    return std::filesystem::exists(host(drive, rel));
  }
  // The names in a directory under a drive.
  std::set<std::string> names(char drive, const std::string& rel) const {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(host(drive, rel)))
      out.insert(e.path().filename().string());
    return out;
  }
  std::string read(char drive, const std::string& rel) const {
    return test_support::read_file(host(drive, rel));
  }

  // The first line of entry i as it stands in memory, newline dropped.
  std::string line(std::size_t i) const {
    std::string l(open_list.list.entries[i].lines[0]);
    if (!l.empty() && l.back() == '\n') l.pop_back();
    return l;
  }
  int tag(std::size_t i) const { return open_list.list.entries[i].tag; }
  void tag_entries(std::initializer_list<std::size_t> which) {
    for (std::size_t i : which) open_list.list.entries[i].tag = 1;
    draw_rows(open_list);
  }

  // Types a text and Enter into the field that asks next.
  void answer(const std::string& text) {
    backend_->push_text(text);
    keys({key::ENTER});
  }

  // The whole screen when key n was read, for messages.
  std::string screen_at(std::size_t n) const { return test_support::whole_screen(at_key(n)); }
  // Whether any screen kept when a key was read shows the text.
  bool seen(const std::string& text) const {
    for (std::size_t n = 0; n < keys_read(); ++n)
      if (screen_at(n).find(text) != std::string::npos) return true;
    return false;
  }

  AreaTable areas = test_files_area();
  OpenList open_list;
  std::optional<ListWindow> window;
};

}  // namespace koram::file_ops_test
