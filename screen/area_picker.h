// The area list window: every area of the area table on one line each, with a
// highlight the sysop moves and an area to choose. It is the body of the main
// menu and, on its own, the answer to "To which file area?" of the moves.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "areas/area_table.h"
#include "platform/terminal/keys.h"

namespace koram {

class Window;

// The help topic of the area list and the main menu.
constexpr const char* GLOBAL_HELP_TOPIC = "%global functions%";

// The keys the main menu adds to the area list: every key the list does not
// handle itself, Esc included. An answer ends the list with that result;
// nullopt goes on reading keys.
using AreaMenuKeys = std::function<std::optional<int>(Key)>;

// Opens the list window, titled with the BBS directory, draws it and runs
// its key loop on the table's view; closes the window and answers the chosen
// index, or -1. In main-menu mode (menu_keys
// given) Esc and every other key go to menu_keys, which may end the loop with
// its own result, and so does key::QUIT, the Esc that a terminal too small
// for the screen offers for quitting; in picker mode Esc answers -1 and other
// keys are ignored.
int pick_area(AreaTable& areas, bool main_menu_mode, const AreaMenuKeys& menu_keys = {});

// Clears the list window and draws the lines top..bottom of the table's view,
// the highlighted one in colour_list_hilite.
void draw_area_list(Window& w, const AreaTable& areas);
// Moves the highlight one line down or up. At the window's
// edge the lines scroll by one row; only the new highlighted line is drawn.
// The caller keeps the highlight inside the list.
void step_area_selection(Window& w, AreaTable& areas, Direction direction);

// The line of area index: its number, description and kind tag, 78 columns
// (wider only for an area number of four digits or more).
std::string area_line(const AreaTable& areas, int index);

}  // namespace koram
