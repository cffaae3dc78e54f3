// Test support for the configuration screens: a fresh current directory for
// KORAM.DAT, and a headless console that keeps the screen as it stood when
// each key was read.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/headless.h"
#include "platform/screen.h"

namespace koram::config_test {

// A fresh temporary directory that is the current directory for the life of
// the object; the old current directory comes back and the directory goes.
class TempCwd {
 public:
  TempCwd() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "koram-config-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  ~TempCwd() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  TempCwd(const TempCwd&) = delete;
  TempCwd& operator=(const TempCwd&) = delete;

  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path old_;
};

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The headless back end, keeping a copy of the screen each time a key is taken.
class RecordingBackend : public HeadlessBackend {
 public:
  Key take_key() override {
    seen.push_back(screen());
    return HeadlessBackend::take_key();
  }
  std::vector<Screen> seen;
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
  // The screen as it stood when the n-th key (from 0) was read.
  const Screen& at_key(std::size_t n) const {
    if (n >= backend_->seen.size()) throw std::out_of_range("no screen kept for that key");
    return backend_->seen[n];
  }

 private:
  RecordingBackend* backend_;
};

// The CP437 characters of len cells of a row, from col.
inline std::string cells(const Screen& s, int row, int col, int len) {
  std::string out;
  for (int c = col; c < col + len; ++c) out.push_back(static_cast<char>(s.at(row, c).ch));
  return out;
}

// The attributes of len cells of a row, from col, two hex digits each.
inline std::string attrs(const Screen& s, int row, int col, int len) {
  return screen_row_attrs(s, row).substr(static_cast<std::size_t>(col) * 2,
                                         static_cast<std::size_t>(len) * 2);
}

inline std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

inline std::string whole_screen(const Screen& s) {
  std::string out;
  for (int r = 0; r < SCREEN_ROWS; ++r) out += screen_row_text(s, r) + "\n";
  return out;
}

// A row of a full-screen window with a single-line border: inside is the text
// of the 78 inside columns, blank-padded.
inline std::string framed(std::string inside) {
  inside.resize(78, ' ');
  return "\u2502" + inside + "\u2502";
}

}  // namespace koram::config_test
