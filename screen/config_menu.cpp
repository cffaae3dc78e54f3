#include "screen/config_menu.h"

#include <array>

#include "platform/terminal/menu.h"

namespace koram {

namespace {

constexpr int MENU_ROW = 7;
constexpr int MENU_COL = 25;
constexpr int MENU_WIDTH = 19;
constexpr int MENU_HEIGHT = 8;
constexpr std::uint8_t MENU_ATTR = 0x0F;

constexpr int CHOICE_OPTIONS = 1;
constexpr int CHOICE_COLOURS = 2;

}  // namespace

void configuration_menu() {
  const std::array<MenuItem, 5> items{{
      {0, 1, "     KO-RAM", 0},
      {1, 1, "  CONFIGURATION", 0},
      {3, 2, "General Options", CHOICE_OPTIONS},
      {4, 6, "Colors", CHOICE_COLOURS},
      {6, 3, "<ESC> to exit", MENU_ESC},
  }};
  // The menu is opened afresh for every choice, so it always starts on its
  // first item and is gone while an editor runs.
  for (;;) {
    switch (popup_menu(MENU_ROW, MENU_COL, MENU_WIDTH, MENU_HEIGHT, MENU_ATTR, items)) {
      case CHOICE_OPTIONS:
        edit_options();
        break;
      case CHOICE_COLOURS:
        edit_colours();
        break;
      case MENU_ESC:
        return;
      default:
        break;
    }
  }
}

}  // namespace koram
