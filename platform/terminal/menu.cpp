/*
 * Runs a pop-up menu from opening its window to returning the answer. The selectable items are
 * gathered into a list of indexes first, and the highlight is a position in that list, so titles
 * are skipped without further tests. Each turn of the loop draws the highlight, reads a key and
 * moves the position or ends the menu.
 */
#include "platform/terminal/menu.h"

#include <vector>

#include "platform/files/text.h"
#include "platform/terminal/console.h"
#include "platform/terminal/help.h"
#include "platform/terminal/window.h"

namespace koram {
namespace {

unsigned char upper(unsigned char c) {
  return static_cast<unsigned char>(ascii_upper(static_cast<char>(c)));
}

// Answers 0 for a text that is empty or all blanks, which no typed character matches.
unsigned char first_letter(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  return i == std::string_view::npos ? 0 : upper(static_cast<unsigned char>(text[i]));
}

}  // namespace

int popup_menu(int row, int col, int width, int height, std::uint8_t attr,
               std::span<const MenuItem> items, std::string_view help_topic) {
  Window w(row, col, width, height, attr, attr, Border::single_line, false);
  std::vector<std::size_t> selectable;
  for (std::size_t i = 0; i < items.size(); ++i) {
    w.put(items[i].row, items[i].col, items[i].text);
    if (items[i].value != 0) selectable.push_back(i);
  }
  CursorKeeper cursor(true);

  std::size_t pos = 0;  // index into selectable
  auto draw = [&](std::size_t p, std::uint8_t a) {
    const MenuItem& it = items[selectable[p]];
    w.put(it.row, it.col, it.text, a);
  };
  int answer = MENU_ESC;
  for (;;) {
    if (!selectable.empty()) draw(pos, swap_colours(attr));
    Key k = read_key();
    if (k == key::ESC) break;
    // The test for 0 keeps a key word of 0 from opening help when the help key is 0.
    if (k == help_key() && k != 0 && !help_topic.empty()) {
      help_show(help_topic);
      continue;
    }
    // Without choices only Esc and help act; going on would also divide by n = 0 below.
    if (selectable.empty()) continue;
    const std::size_t n = selectable.size();
    std::size_t next = pos;
    switch (k) {
      case key::ENTER:
        answer = items[selectable[pos]].value;
        break;
      case key::DOWN:
      case key::RIGHT:
      case key::SPACE:
        next = (pos + 1) % n;
        break;
      case key::UP:
      case key::LEFT:
      case key::BACKSPACE:
      case key::DEL:
        // Adding n first keeps the unsigned value from going below 0: with n = 3, position 0 gives
        // 2.
        next = (pos + n - 1) % n;
        break;
      default: {
        unsigned char c = upper(key::ascii(k));
        // Keys without a character, such as the function keys, have 0 here and are left out.
        if (c > ' ' && c < 127) {
          for (std::size_t p = 0; p < n; ++p) {
            if (first_letter(items[selectable[p]].text) == c) {
              next = p;
              break;
            }
          }
        }
        break;
      }
    }
    // The break inside the switch leaves only the switch, so Enter needs this second one to leave
    // the loop.
    if (k == key::ENTER) break;
    if (next != pos) {
      draw(pos, attr);
      pos = next;
    }
  }
  return answer;
}

}  // namespace koram
