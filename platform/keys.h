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

// F1..F10 and Alt-F1..Alt-F10, n from 1 to 10.
constexpr Key f(int n) { return static_cast<Key>(0x3A00 + n * 0x100); }
constexpr Key alt_f(int n) { return static_cast<Key>(0x6700 + n * 0x100); }

// The character half and scan half of a key word.
constexpr unsigned char ascii(Key k) { return static_cast<unsigned char>(k & 0xFF); }
constexpr unsigned scan(Key k) { return k >> 8; }
}  // namespace key

}  // namespace koram
