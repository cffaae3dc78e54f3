// Code page 437, the character set of the PC text screen. Cells and files hold
// CP437 bytes; this is the one place they become Unicode, at output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace koram {

// The glyph of a CP437 byte. Bytes 1..31 and 127 are the PC's graphic glyphs
// (1 is U+263A, 25 is U+2193); byte 0 shows as a blank.
char32_t cp437_to_unicode(std::uint8_t byte);

// CP437 bytes as UTF-8 text, one glyph per byte.
std::string cp437_to_utf8(std::string_view bytes);

// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t c);

// The CP437 byte that shows c, or -1 when the code page has no such glyph.
// Printable ASCII maps to itself.
int unicode_to_cp437(char32_t c);

}  // namespace koram
