// Keys are PC BIOS keyboard words: scan code * 256 + character.
#pragma once

#include <cstdint>

namespace koram {

using Key = std::uint16_t;

namespace key {
constexpr Key ESC = 0x011B;
constexpr Key ENTER = 0x1C0D;
constexpr Key BACKSPACE = 0x0E08;
constexpr Key TAB = 0x0F09;
constexpr Key SHIFT_TAB = 0x0F00;
constexpr Key SPACE = 0x3920;
constexpr Key UP = 0x4800;
constexpr Key DOWN = 0x5000;
constexpr Key LEFT = 0x4B00;
constexpr Key RIGHT = 0x4D00;
constexpr Key HOME = 0x4700;
constexpr Key END = 0x4F00;
constexpr Key PGUP = 0x4900;
constexpr Key PGDN = 0x5100;
constexpr Key INS = 0x5200;
constexpr Key DEL = 0x5300;
constexpr Key F1 = 0x3B00;
constexpr Key F10 = 0x4400;
constexpr Key ALT_F1 = 0x6800;
constexpr Key ALT_F10 = 0x7100;
constexpr Key ALT_H = 0x2300;
constexpr Key ALT_T = 0x1400;
constexpr Key ALT_U = 0x1600;
constexpr Key CTRL_D = 0x2004;
constexpr Key CTRL_S = 0x1F13;
constexpr Key CTRL_Y = 0x1519;
// No keyboard sends this word: the console answers it for Esc pressed at the
// notice of a terminal too small, where quitting is offered (console.h).
constexpr Key QUIT = 0xFFFE;

// F1..F10 and Alt-F1..Alt-F10, n from 1 to 10.
constexpr Key f(int n) { return static_cast<Key>(0x3A00 + n * 0x100); }
constexpr Key alt_f(int n) { return static_cast<Key>(0x6700 + n * 0x100); }

// The key word of a letter typed on a US keyboard, capital or small as given
// ('T' is 0x1454, 't' 0x1474); 0 for anything but a letter.
constexpr Key letter(char c) {
  // Scan codes of A..Z.
  constexpr unsigned char SCAN[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (c >= 'A' && c <= 'Z') return static_cast<Key>(SCAN[c - 'A'] << 8 | c);
  if (c >= 'a' && c <= 'z') return static_cast<Key>(SCAN[c - 'a'] << 8 | c);
  return 0;
}
// True when k is the letter typed in either case; capital names the letter.
constexpr bool is_letter(Key k, char capital) {
  return k == letter(capital) || k == letter(static_cast<char>(capital - 'A' + 'a'));
}

// The character half and scan half of a key word.
constexpr unsigned char ascii(Key k) { return static_cast<unsigned char>(k & 0xFF); }
constexpr unsigned scan(Key k) { return k >> 8; }
}  // namespace key

}  // namespace koram
