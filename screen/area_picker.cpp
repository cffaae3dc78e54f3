#include "screen/area_picker.h"

#include <cstdio>

#include "areas/area_table.h"
#include "platform/list_view.h"
#include "config/configuration.h"
#include "areas/bbs_location.h"
#include "platform/console.h"
#include "platform/help.h"
#include "platform/window.h"

namespace koram {

std::string area_line(int index) {
  const area_entry a = area_at(index);
  const char* tag = a.kind == AREA_CDROM ? "*CD-ROM*" : a.kind == AREA_EXTERNAL ? "*EXTERN*" : "";
  const std::string description(a.description);
  char line[128];
  std::snprintf(line, sizeof line, "%3d. %-50.50s %-22s", index + 1, description.c_str(), tag);
  return line;
}

namespace {

void draw_area_row(Window& w, int row, std::int32_t item, bool highlighted) {
  w.put(row, 0, area_line(item), highlighted ? colour_list_hilite() : colour_list_normal());
}

}  // namespace

void draw_area_list(Window& w) {
  list_draw_rows(w, area_view, [&w](int row, std::int32_t item, bool highlighted) {
    draw_area_row(w, row, item, highlighted);
  });
}

void step_area_selection(Window& w, Direction direction) {
  list_step(w, area_view, direction, colour_list_normal(),
            [&w](int row, std::int32_t item, bool highlighted) {
              draw_area_row(w, row, item, highlighted);
            });
}

int pick_area(bool main_menu_mode, const AreaMenuKeys& menu_keys) {
  const std::uint8_t normal = colour_list_normal();
  Window w(3, 0, 78, LIST_ROWS, normal, normal, Border::single_line, false);
  w.title_top("[ " + bbs_dir + " ]", Align::centre, colour_hilite_on(normal));
  draw_area_list(w);

  for (;;) {
    const Key k = read_key();
    list_view& v = area_view;
    const bool empty = v.last < 0;
    if (list_navigate(
            v, k, [&](Direction direction) { step_area_selection(w, direction); },
            [&] { draw_area_list(w); }))
      continue;
    switch (k) {
      case key::ENTER:
        if (!empty) return v.selected;
        continue;
      case key::ALT_H:
        help_show(GLOBAL_HELP_TOPIC);
        continue;
      default:
        break;
    }
    if (!main_menu_mode || !menu_keys) {
      if (k == key::ESC) return -1;
      continue;
    }
    if (std::optional<int> result = menu_keys(k)) return *result;
  }
}

}  // namespace koram
