// Test support for the text search and the description viewer: a loaded file
// list made from entry texts, and a headless console that keeps the screen as
// it stood when each key was read.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "areas/list_view.h"
#include "config/configuration.h"
#include "filelist/filelist.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/screen.h"

namespace koram::search_view_test {

class RecordingBackend : public HeadlessBackend {
 public:
  Key take_key() override {
    seen.push_back(screen());
    selected.push_back(file_view.selected);
    return HeadlessBackend::take_key();
  }
  std::vector<Screen> seen;
  // file_view.selected when each key was read.
  std::vector<std::int32_t> selected;
};

class RecordingConsole {
 public:
  RecordingConsole() {
    auto backend = std::make_unique<RecordingBackend>();
    backend_ = backend.get();
    console_start(std::move(backend));
  }
  ~RecordingConsole() { console_stop(); }
  RecordingConsole(const RecordingConsole&) = delete;
  RecordingConsole& operator=(const RecordingConsole&) = delete;

  RecordingBackend* operator->() const { return backend_; }
  std::size_t keys_read() const { return backend_->seen.size(); }
  // The screen as it stood when the n-th key (from 0) was read.
  const Screen& at_key(std::size_t n) const {
    if (n >= backend_->seen.size()) throw std::out_of_range("no screen kept for that key");
    return backend_->seen[n];
  }

 private:
  RecordingBackend* backend_;
};

// The CP437 bytes of len cells of a row, from col.
inline std::string cells(const Screen& s, int row, int col, int len) {
  std::string out;
  for (int c = col; c < col + len; ++c) out.push_back(static_cast<char>(s.at(row, c).ch));
  return out;
}

inline std::string attrs(const Screen& s, int row, int col, int len) {
  return screen_row_attrs(s, row).substr(static_cast<std::size_t>(col) * 2,
                                         static_cast<std::size_t>(len) * 2);
}

inline std::string hex(std::uint8_t attr, int times = 1) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < times; ++i) {
    out += digits[attr >> 4];
    out += digits[attr & 0x0F];
  }
  return out;
}

// A first line: name in 12 columns, size text right-justified in 9, two
// blanks, the date, two blanks, the description, and the newline.
inline std::string first_line(std::string name, std::string_view size, std::string_view date,
                              std::string_view description) {
  name.resize(12, ' ');
  return name + std::string(size.size() < 9 ? 9 - size.size() : 0, ' ') + std::string(size) + "  " +
         std::string(date) + "  " + std::string(description) + "\n";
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
