/*
 * Turns one row of a screen into a string, either its glyphs or its attributes; a row outside the
 * screen gives an empty string.
 */
#include "platform/testing/screen_text.h"

#include "platform/terminal/cp437.h"

namespace koram {

std::string screen_row_text(const Screen& s, int row) {
  std::string out;
  if (row < 0 || row >= SCREEN_ROWS) return out;
  for (int c = 0; c < SCREEN_COLS; ++c) append_utf8(out, cp437_to_unicode(s.at(row, c).ch));
  return out;
}

std::string screen_row_attrs(const Screen& s, int row) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  if (row < 0 || row >= SCREEN_ROWS) return out;
  out.reserve(SCREEN_COLS * 2);
  for (int c = 0; c < SCREEN_COLS; ++c) {
    std::uint8_t a = s.at(row, c).attr;
    // High half first: attribute 0x1E appends '1', then 'E'.
    out += kHex[a >> 4];
    out += kHex[a & 0x0F];
  }
  return out;
}

}  // namespace koram
