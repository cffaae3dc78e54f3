// Test support for the text search and the description viewer: a loaded file
// list made from entry texts, and a headless console that keeps the screen as
// it stood when each key was read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "file_list/file_list.h"
#include "platform/terminal/list_view.h"
#include "tests/support/entry_text.h"
#include "tests/support/recording_console.h"

namespace koram::search_view_test {

// The recording back end that also keeps the selected entry of the open list
// it watches as it stood when each key was read (-1 while it watches none).
class RecordingBackend : public test_support::RecordingBackend {
 public:
  Key take_key() override {
    selected.push_back(watched != nullptr ? watched->view.selected : -1);
    return test_support::RecordingBackend::take_key();
  }
  const OpenList* watched = nullptr;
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

// Makes open_list hold the entries given as their lines back to back, with
// the first entry highlighted.
inline void load_entries(OpenList& open_list, const std::vector<std::string>& texts) {
  open_list.list.clear();
  for (const auto& t : texts) {
    file_entry e;
    e.lines = EntryLines::from_text(t);
    open_list.list.entries.push_back(std::move(e));
  }
  open_list.view = fresh_list_view(open_list.list.last_entry());
}

// The open list of a test, with the configuration's defaults, which go back
// to a fresh state afterwards.
class LoadedList {
 public:
  LoadedList() { default_configuration(config); }
  ~LoadedList() { default_configuration(config); }
  LoadedList(const LoadedList&) = delete;
  LoadedList& operator=(const LoadedList&) = delete;

  OpenList open_list;
};

}  // namespace koram::search_view_test
