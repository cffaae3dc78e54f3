// A headless console for screen tests that keeps the screen as it stood each
// time a key was read, lets a test act at a given key or when the program
// looks for a waiting key, and small helpers to read a kept screen.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/console.h"
#include "platform/terminal/screen.h"
#include "platform/testing/headless.h"
#include "platform/testing/screen_text.h"

namespace koram::test_support {

class RecordingBackend : public HeadlessBackend {
 public:
  Key take_key() override {
    seen.push_back(screen());
    if (on_key) on_key(seen.size() - 1);
    if (!typed_now_.empty()) {
      const Key k = typed_now_.front();
      typed_now_.pop_front();
      return k;
    }
    return HeadlessBackend::take_key();
  }
  void present(const Screen& s) override {
    if (keep_presented) presented.push_back(s);
    HeadlessBackend::present(s);
  }
  bool wait_key(int timeout_ms) override {
    if (timeout_ms == 0 && on_poll) on_poll(*this);
    if (!typed_now_.empty()) return true;
    return HeadlessBackend::wait_key(timeout_ms);
  }
  // A key typed at this moment: it waits ahead of the rest of the script.
  void type_now(Key k) { typed_now_.push_back(k); }

  // The screen as it stood when each key was read.
  std::vector<Screen> seen;
  // Called with the number (from 0) of each key as it is read.
  std::function<void(std::size_t)> on_key;
  // Every screen shown, when keep_presented is set.
  bool keep_presented = false;
  std::vector<Screen> presented;
  // Called each time the program asks whether a key is waiting.
  std::function<void(RecordingBackend&)> on_poll;

 private:
  std::deque<Key> typed_now_;
};

// Starts the console on a recording back end (RecordingBackend or a class
// derived from it) and stops it at the end of the object.
template <class Backend>
class BasicRecordingConsole {
 public:
  BasicRecordingConsole() {
    auto backend = std::make_unique<Backend>();
    backend_ = backend.get();
    console_start(std::move(backend));
  }
  ~BasicRecordingConsole() { console_stop(); }
  BasicRecordingConsole(const BasicRecordingConsole&) = delete;
  BasicRecordingConsole& operator=(const BasicRecordingConsole&) = delete;

  Backend* operator->() const { return backend_; }
  // The screen as it stood when key n (from 0) was read.
  const Screen& at_key(std::size_t n) const {
    if (n >= backend_->seen.size()) throw std::out_of_range("no screen kept for that key");
    return backend_->seen[n];
  }
  std::size_t keys_read() const { return backend_->seen.size(); }

 private:
  Backend* backend_;
};

using RecordingConsole = BasicRecordingConsole<RecordingBackend>;

// len cells of a row from col: their CP437 bytes, and their attributes as two
// hex digits each.
inline std::string cells(const Screen& s, int row, int col, int len) {
  std::string out;
  for (int c = col; c < col + len; ++c) out.push_back(static_cast<char>(s.at(row, c).ch));
  return out;
}
inline std::string attrs(const Screen& s, int row, int col, int len) {
  return screen_row_attrs(s, row).substr(static_cast<std::size_t>(col) * 2,
                                         static_cast<std::size_t>(len) * 2);
}

// An attribute as two hex digits, times over.
inline std::string hex(std::uint8_t attr, int times = 1) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < times; ++i) {
    out += digits[attr >> 4];
    out += digits[attr & 0x0F];
  }
  return out;
}

// The key of a plain character.
constexpr Key k(char c) { return static_cast<Key>(static_cast<unsigned char>(c)); }

inline std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

inline std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// A whole kept screen as UTF-8, each row followed by '\n'.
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

}  // namespace koram::test_support
