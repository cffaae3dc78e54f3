// Test support for the text search and the description viewer: a loaded file
// list made from entry texts, and a headless console that keeps the screen as
// it stood when each key was read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/list_view.h"
#include "config/configuration.h"
#include "filelist/filelist.h"
#include "tests/support/entry_text.h"
#include "tests/support/recording_console.h"

namespace koram::search_view_test {

// The recording back end that also keeps file_view.selected as it stood when
// each key was read.
class RecordingBackend : public test_support::RecordingBackend {
 public:
  Key take_key() override {
    selected.push_back(file_view.selected);
    return test_support::RecordingBackend::take_key();
  }
  std::vector<std::int32_t> selected;
};

using RecordingConsole = test_support::BasicRecordingConsole<RecordingBackend>;
using test_support::attrs;
using test_support::cells;
using test_support::hex;

// A first line: name in 12 columns, size text right-justified in 9, two
// blanks, the date, two blanks, the description, and the newline.
inline std::string first_line(std::string_view name, std::string_view size, std::string_view date,
                              std::string_view description) {
  return test_support::first_line(name, size, date, description) + "\n";
}

// Makes the loaded file list of entries given as their lines back to back,
// with the first entry highlighted.
inline void load_entries(const std::vector<std::string>& texts) {
  file_list.clear();
  for (const auto& t : texts) {
    file_entry e;
    e.lines = EntryLines::from_text(t);
    file_list.entries.push_back(std::move(e));
  }
  file_view = fresh_list_view(file_list.last_entry());
}

// Everything a test changes goes back to a fresh state.
class LoadedList {
 public:
  LoadedList() { default_configuration(config); }
  ~LoadedList() {
    file_list.clear();
    file_view = fresh_list_view(-1);
    default_configuration(config);
  }
  LoadedList(const LoadedList&) = delete;
  LoadedList& operator=(const LoadedList&) = delete;
};

}  // namespace koram::search_view_test
