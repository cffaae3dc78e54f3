// The headless back end: the console without a terminal, for tests. Keys come
// from a script the test gives; the screen is read back as UTF-8 text.
//
//   HeadlessConsole console;            // started here, stopped at scope end
//   console->push_keys({key::DOWN, key::ENTER});
//   run_the_screen();
//   EXPECT_EQ(row_text(3), "...");
#pragma once

#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/console.h"

namespace koram {

// Thrown when the program asks for a key after the script has ended, so the
// test fails at that point instead of waiting for ever.
class OutOfKeys : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HeadlessBackend : public Backend {
 public:
  // A script entry meaning "no key is waiting at this moment": key_waiting()
  // and timed waits answer false while it is first; reading a key passes it.
  static constexpr Key PAUSE = 0xFFFF;

  void push_keys(std::initializer_list<Key> keys);
  void push_key(Key k);
  // Each byte as the key that types it (see key_for_char).
  void push_text(std::string_view text);
  // The key word a US-layout keyboard gives for c: printable ASCII with its
  // scan code ('A' 0x1E41), '\r' or '\n' Enter, '\t' Tab, '\b' Backspace,
  // 27 Esc, other bytes 1..26 Ctrl with a letter (4 is Ctrl-D 0x2004), bytes
  // above 127 with scan code 0.
  static Key key_for_char(unsigned char c);
  // Entries left in the script, PAUSE markers included.
  std::size_t keys_left() const { return script_.size(); }

  int bells() const { return bells_; }
  int presents() const { return presents_; }
  int suspends() const { return suspends_; }
  int resumes() const { return resumes_; }
  int shutdowns() const { return shutdowns_; }
  bool monochrome() const { return monochrome_; }
  bool suspended() const { return suspended_; }
  // For each key taken so far, whether a terminal too small would have
  // offered Esc to quit while it was read.
  const std::vector<bool>& quit_offered_at_keys() const { return quit_offered_at_keys_; }
  // The screen as last presented.
  const Screen& shown() const { return shown_; }

  void present(const Screen& s) override;
  // Timed waits with no key let the test clock run on by the timeout when one
  // is installed and otherwise return at once. Waiting for ever on an empty
  // script throws OutOfKeys, and so does polling 100,000 times in a row
  // without a key coming.
  bool wait_key(int timeout_ms) override;
  Key take_key() override;
  void bell() override { ++bells_; }
  void set_monochrome(bool mono) override { monochrome_ = mono; }
  void suspend() override;
  void resume() override;
  void write_released(std::string_view text) override;
  // Everything written on the terminal while it was released, each write
  // after the clearing mark "<clear>".
  const std::string& released_text() const { return released_text_; }
  void shutdown() override { ++shutdowns_; }
  void offer_quit_when_too_small(bool offered) override { quit_offered_ = offered; }

 private:
  bool real_key_first() const { return !script_.empty() && script_.front() != PAUSE; }

  static constexpr long kMaxIdleWaits = 100'000;

  std::deque<Key> script_;
  long idle_waits_ = 0;
  Screen shown_;
  std::string released_text_;
  int bells_ = 0, presents_ = 0, suspends_ = 0, resumes_ = 0, shutdowns_ = 0;
  bool monochrome_ = false, suspended_ = false, quit_offered_ = false;
  std::vector<bool> quit_offered_at_keys_;
};

// The console started on a fresh headless back end (screen cleared to 0x07)
// for the life of the object.
class HeadlessConsole {
 public:
  HeadlessConsole();
  ~HeadlessConsole();
  HeadlessConsole(const HeadlessConsole&) = delete;
  HeadlessConsole& operator=(const HeadlessConsole&) = delete;

  HeadlessBackend& backend() { return *backend_; }
  HeadlessBackend* operator->() { return backend_; }

 private:
  HeadlessBackend* backend_;  // owned by the console
};

// The current screen() as UTF-8 text: all 25 rows joined by '\n', or one row.
std::string screen_text();
std::string row_text(int row);
// One row's attributes, two upper-case hex digits per cell.
std::string row_attrs(int row);
// "" when the two screens' cells are the same, else the first cell that
// differs ("row 3 col 7: 'A'/1F, not 'B'/07"), for readable test failures.
std::string screen_difference(const Screen& got, const Screen& want);

}  // namespace koram
