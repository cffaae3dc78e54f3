// The pop-up menu: items placed in a bordered window, one of them highlighted.
//
// Items with value 0 are titles or labels and cannot be chosen. The menu opens
// with the first selectable item highlighted. Down, Right and Space move the
// highlight to the next selectable item, Up, Left, Backspace and Del to the
// previous one, wrapping round at either end. A letter or digit moves it to the
// first selectable item whose text, leading blanks skipped, begins with that
// character without regard to case ("<ESC> to exit" is reached with '<').
// Enter chooses the highlighted item and Esc leaves with MENU_ESC; the help key
// shows the menu's help topic when it has one. The highlighted item is drawn
// with its attribute's foreground and background exchanged. The window is
// closed before the answer is returned.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace koram {

constexpr int MENU_ESC = 99;

struct MenuItem {
  int row = 0;  // inside the menu's window
  int col = 0;
  std::string text;
  int value = 0;  // 0: not selectable
};

// The window at (row, col) is width x height inside its single-line border,
// text and border in attr. Answers the chosen item's value, or MENU_ESC.
int popup_menu(int row, int col, int width, int height, std::uint8_t attr,
               std::span<const MenuItem> items, std::string_view help_topic = {});

// The attribute with foreground and background exchanged.
constexpr std::uint8_t swap_colours(std::uint8_t attr) {
  return static_cast<std::uint8_t>(((attr & 0x0F) << 4) | (attr >> 4));
}

}  // namespace koram
