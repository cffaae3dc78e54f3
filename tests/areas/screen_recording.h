// A headless console for screen tests that keeps the screen as it stood each
// time a key was read, and lets a test act when the program looks for a
// waiting key.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/headless.h"
#include "platform/screen.h"

namespace koram::test {

class RecordingBackend : public HeadlessBackend {
 public:
  Key take_key() override {
    at_keys.push_back(screen());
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

  std::vector<Screen> at_keys;
  // Every screen shown, when keep_presented is set.
  bool keep_presented = false;
  std::vector<Screen> presented;
  // Called each time the program asks whether a key is waiting.
  std::function<void(RecordingBackend&)> on_poll;

 private:
  std::deque<Key> typed_now_;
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
  // The screen as it stood when key n (from 0) was read.
  const Screen& at_key(std::size_t n) const {
    if (n >= backend_->at_keys.size()) throw std::out_of_range("no screen kept for that key");
    return backend_->at_keys[n];
  }
  std::size_t keys_read() const { return backend_->at_keys.size(); }

 private:
  RecordingBackend* backend_;
};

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
inline std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}
inline std::string whole_screen(const Screen& s) {
  std::string out;
  for (int r = 0; r < SCREEN_ROWS; ++r) out += screen_row_text(s, r) + "\n";
  return out;
}

}  // namespace koram::test
