// The screen read back as text, for tests: what the sysop would see on a
// row, and the colours it is drawn in.
#pragma once

#include <string>

#include "platform/terminal/screen.h"

namespace koram {

// A row of the screen as UTF-8 text (CP437 glyphs), trailing blanks kept.
std::string screen_row_text(const Screen& s, int row);
// The attributes of a row, two hex digits per cell.
std::string screen_row_attrs(const Screen& s, int row);

}  // namespace koram
