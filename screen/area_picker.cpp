/*
 * Runs the area list as a key loop over the position kept in the table's view, so a later call
 * opens where the last one stopped. Each key goes first to the list navigation, which redraws
 * through the same row drawing as the first display, then to Enter and Alt-H, and last to the menu
 * callback or the picker's Esc.
 */
#include "screen/area_picker.h"

#include <cstdio>

#include "areas/area_table.h"
#include "config/configuration.h"
#include "platform/terminal/console.h"
#include "platform/terminal/help.h"
#include "platform/terminal/list_view.h"
#include "platform/terminal/window.h"

namespace koram {

std::string area_line(const AreaTable& areas, int index) {
  const area_entry a = areas.at(index);
  const char* tag = a.kind == AREA_CDROM ? "*CD-ROM*" : a.kind == AREA_EXTERNAL ? "*EXTERN*" : "";
  const std::string description(a.description);
  char line[128];
  // 5 + 50 + 1 + 22 = 78 columns; the precision in %-50.50s cuts a long description, where the
  // width alone would let it push the tag right.
  std::snprintf(line, sizeof line, "%3d. %-50.50s %-22s", index + 1, description.c_str(), tag);
  return line;
}

namespace {

void draw_area_row(Window& w, const AreaTable& areas, int row, std::int32_t item,
                   bool highlighted) {
  w.put(row, 0, area_line(areas, item), highlighted ? colour_list_hilite() : colour_list_normal());
}

}  // namespace

void draw_area_list(Window& w, const AreaTable& areas) {
  list_draw_rows(w, areas.view, [&w, &areas](int row, std::int32_t item, bool highlighted) {
    draw_area_row(w, areas, row, item, highlighted);
  });
}

void step_area_selection(Window& w, AreaTable& areas, Direction direction) {
  list_step(w, areas.view, direction, colour_list_normal(),
            [&w, &areas](int row, std::int32_t item, bool highlighted) {
              draw_area_row(w, areas, row, item, highlighted);
            });
}

int pick_area(AreaTable& areas, bool main_menu_mode, const AreaMenuKeys& menu_keys) {
  const std::uint8_t normal = colour_list_normal();
  Window w(3, 0, 78, LIST_ROWS, normal, normal, Border::single_line, false);
  w.title_top("[ " + areas.location.bbs_dir + " ]", Align::centre, colour_hilite_on(normal));
  draw_area_list(w, areas);

  // Main-menu mode without a callback acts as the picker, so an empty menu_keys is not called
  // below.
  const bool main_menu = main_menu_mode && menu_keys;
  for (;;) {
    // Declared outside the block so that the key outlives quit, whose scope covers just this read.
    Key k;
    {
      // On the main menu nothing unsaved can be lost: a terminal too small
      // offers Esc to quit, which reaches menu_keys as key::QUIT.
      QuitWhenTooSmall quit(main_menu);
      k = read_key();
    }
    list_view& v = areas.view;
    const bool empty = v.last < 0;
    if (list_navigate(
            v, k, [&](Direction direction) { step_area_selection(w, areas, direction); },
            [&] { draw_area_list(w, areas); }))
      continue;
    switch (k) {
      case key::ENTER:
        // An empty list has no index to answer, so Enter is dropped and the loop reads on.
        if (!empty) return v.selected;
        continue;
      case key::ALT_H:
        help_show(GLOBAL_HELP_TOPIC);
        continue;
      default:
        break;
    }
    if (!main_menu) {
      if (k == key::ESC) return -1;
      continue;
    }
    if (std::optional<int> result = menu_keys(k)) return *result;
  }
}

}  // namespace koram
