/*
 * Holds the shared screen and blanks it, leaving the cursor's visibility as it was.
 */
#include "platform/terminal/screen.h"

namespace koram {

void Screen::clear(std::uint8_t attr) {
  cells.fill(Cell{' ', attr});
  cursor_row = 0;
  cursor_col = 0;
}

Screen& screen() {
  static Screen the_screen;
  return the_screen;
}

}  // namespace koram
