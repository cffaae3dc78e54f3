// Terminal input to PC BIOS keyboard words. A pure parser: bytes and the time
// they arrived go in, key words come out; nothing here touches the terminal.
//
// Understood: printable ASCII with its US-layout scan code, control bytes
// (Ctrl-letters, Enter, Tab, Backspace, Esc), UTF-8 text that code page 437
// can show, meta bytes (0x80 | letter) as Alt-letters, Esc + key as the Alt
// form of the key, and the cursor, editing and function key sequences of
// xterm, rxvt, tmux/screen and the Linux console (CSI, SS3, CSI [ A..E), with
// xterm's modifier parameter (CSI 1;3P is Alt-F1). A sequence the parser
// does not know is swallowed whole and gives no key.
//
// A lone Esc cannot be told from the first byte of a sequence until a little
// time has passed: a pending Esc (or an unfinished sequence or UTF-8
// character) is settled once ESC_TIMEOUT_MS have gone by without more input.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/keys.h"

namespace koram {

class KeyParser {
 public:
  static constexpr int ESC_TIMEOUT_MS = 50;

  // Bytes read from the terminal at now_ms.
  void feed(std::string_view bytes, long long now_ms);
  // The keys complete at now_ms, oldest first; settles a pending Esc whose
  // time is up.
  std::vector<Key> poll(long long now_ms);
  // The next complete key, if any (same rules as poll, one key at a time).
  std::optional<Key> next(long long now_ms);

  // True while bytes wait for more input or for the timeout.
  bool pending() const { return !buffer_.empty(); }
  // Milliseconds until the pending bytes are settled (0 when due now), or -1
  // when nothing is pending.
  int timeout_ms(long long now_ms) const;

 private:
  void settle(long long now_ms);
  void parse(bool timed_out);

  std::string buffer_;
  long long last_input_ms_ = 0;
  std::deque<Key> ready_;
};

// The key word of one printable ASCII character (32..126) with its US-layout
// scan code, e.g. 'A' 0x1E41, '+' 0x0D2B; 0 for any other byte.
Key ascii_key(unsigned char c);

}  // namespace koram
