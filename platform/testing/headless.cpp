/*
 * Plays a scripted queue of keys to the console and records what the program does, so that screens
 * can be tested without a terminal. Tests push keys or PAUSE markers; wait_key tells whether a key
 * is ready and take_key removes it, both throwing OutOfKeys rather than hanging. HeadlessConsole
 * installs the back end and stops the console at scope end, while the free functions turn screens
 * into text for comparison.
 */
#include "platform/testing/headless.h"

#include <cstdio>

#include "platform/machine/clock.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/key_parse.h"
#include "platform/testing/screen_text.h"
#include "platform/testing/test_clock.h"

namespace koram {

void HeadlessBackend::push_keys(std::initializer_list<Key> keys) {
  script_.insert(script_.end(), keys.begin(), keys.end());
}

void HeadlessBackend::push_key(Key k) { script_.push_back(k); }

Key HeadlessBackend::key_for_char(unsigned char c) {
  // These cases come before the Ctrl range below, which would otherwise turn bytes 8, 9, 10 and 13
  // into Ctrl with a letter.
  switch (c) {
    case '\r':
    case '\n':
      return key::ENTER;
    case '\t':
      return key::TAB;
    case '\b':
      return key::BACKSPACE;
    case 27:
      return key::ESC;
    default:
      break;
  }
  if (c >= 32 && c <= 126) return ascii_key(c);
  // Ctrl with a letter: the letter's scan code and the control byte.
  if (c >= 1 && c <= 26)
    return static_cast<Key>((ascii_key(static_cast<unsigned char>('a' + c - 1)) & 0xFF00) | c);
  return c;  // a CP437 character above 127 comes with scan code 0
}

void HeadlessBackend::push_text(std::string_view text) {
  for (char c : text) script_.push_back(key_for_char(static_cast<unsigned char>(c)));
}

void HeadlessBackend::present(const Screen& s) {
  shown_ = s;
  ++presents_;
}

// A timed wait leaves a leading PAUSE in place, while an endless one drops it. With PAUSE, ENTER
// queued, wait_key(50) returns false, wait_key(-1) returns true and take_key then gives ENTER.
bool HeadlessBackend::wait_key(int timeout_ms) {
  if (real_key_first()) {
    idle_waits_ = 0;
    return true;
  }
  if (timeout_ms < 0) {
    // Waiting for ever passes any pause; only a key or the script's end stops it.
    while (!script_.empty() && script_.front() == PAUSE) script_.pop_front();
    if (script_.empty())
      throw OutOfKeys("headless console: waited for a key after the key script ended");
    idle_waits_ = 0;
    return true;
  }
  // A loop that polls for a key the script will never give would spin for ever.
  if (++idle_waits_ > kMaxIdleWaits)
    throw OutOfKeys("headless console: still polling for a key that the script never gives");
  // A zero timeout is a plain poll and leaves the test clock where it is.
  if (timeout_ms > 0 && test_clock_installed()) test_clock_advance_ms(timeout_ms);
  return false;
}

Key HeadlessBackend::take_key() {
  while (!script_.empty() && script_.front() == PAUSE) script_.pop_front();
  if (script_.empty()) throw OutOfKeys("headless console: read a key after the key script ended");
  Key k = script_.front();
  script_.pop_front();
  idle_waits_ = 0;
  // One entry per key taken, so an index here matches the position of the key in the script, not
  // counting PAUSE.
  quit_offered_at_keys_.push_back(quit_offered_);
  return k;
}

void HeadlessBackend::suspend() {
  ++suspends_;
  suspended_ = true;
}

void HeadlessBackend::write_released(std::string_view text) {
  if (!suspended_) return;
  released_text_ += "<clear>";
  released_text_ += text;
}

void HeadlessBackend::resume() {
  ++resumes_;
  suspended_ = false;
}

HeadlessConsole::HeadlessConsole() {
  auto backend = std::make_unique<HeadlessBackend>();
  // The raw pointer must be taken before the move, which leaves the local unique_ptr empty.
  backend_ = backend.get();
  console_start(std::move(backend));
}

HeadlessConsole::~HeadlessConsole() { console_stop(); }

std::string screen_text() {
  std::string out;
  for (int r = 0; r < SCREEN_ROWS; ++r) {
    if (r > 0) out += '\n';
    out += screen_row_text(screen(), r);
  }
  return out;
}

std::string row_text(int row) { return screen_row_text(screen(), row); }

std::string row_attrs(int row) { return screen_row_attrs(screen(), row); }

std::string screen_difference(const Screen& got, const Screen& want) {
  auto show = [](const Cell& cell) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "/%02X", cell.attr);
    return "'" + cp437_to_utf8(std::string(1, static_cast<char>(cell.ch))) + "'" + buf;
  };
  // Scans row by row from the top left and reports the first mismatch, so one message stands for
  // however many cells differ.
  for (int r = 0; r < SCREEN_ROWS; ++r)
    for (int c = 0; c < SCREEN_COLS; ++c)
      if (!(got.at(r, c) == want.at(r, c)))
        return "row " + std::to_string(r) + " col " + std::to_string(c) + ": " +
               show(got.at(r, c)) + ", not " + show(want.at(r, c));
  return "";
}

}  // namespace koram
