// The navigation state of a 15-row list window, shared by the area list and
// the file list: five signed values, kept in this order. They are wider than
// the 16 bits a DOS program had, because a file list has no fixed limit on
// its entries.
#pragma once

#include <cstdint>

namespace koram {

// Rows of a list window.
constexpr int LIST_ROWS = 15;

struct list_view {
  std::int32_t last = -1;     // index of the last item, -1 when there is none
  std::int32_t top = 0;       // item on row 0 of the window
  std::int32_t bottom = -1;   // item on the last used row
  std::int32_t row = 0;       // window row of the highlighted item, 0..14
  std::int32_t selected = 0;  // highlighted item; always top + row
  bool operator==(const list_view&) const = default;
};

// The view of a freshly loaded list of last + 1 items: the first item
// highlighted on row 0.
constexpr list_view fresh_list_view(std::int32_t last) {
  list_view v;
  v.last = last;
  v.top = 0;
  v.bottom = last < LIST_ROWS - 1 ? last : LIST_ROWS - 1;
  v.row = 0;
  v.selected = 0;
  return v;
}

// The view of the loaded file list. Its fields are the file list's
// last_entry, top_entry, bottom_entry, cursor_row and current_entry; the
// entry the single-file commands act on is file_view.selected.
extern list_view file_view;

}  // namespace koram
