// The navigation state of a 15-row list window, shared by the area list and
// the file list: five signed values, kept in this order. They are wider than
// the 16 bits a DOS program had, because a file list has no fixed limit on
// its entries.
//
// The paging operations and the one-row step work on either list; what a row
// looks like is left to the caller through a row-drawing callback.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/terminal/keys.h"
#include "platform/terminal/window.h"

namespace koram {

// Rows of a list window.
constexpr int LIST_ROWS = 15;

// Which way the highlight moves by one item.
enum class Direction { down, up };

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

// Paging by Home, End, PgUp and PgDn. Each answers true when the view
// changed (the caller then redraws every row), false on an empty list or
// when the highlight already is where the key would take it.
bool list_home(list_view& v);
bool list_end(list_view& v);
bool list_page_up(list_view& v);
bool list_page_down(list_view& v);

// The movement keys of a list window. Up and Down call step with the
// direction when the highlight can move that way; Home, End,
// PgUp and PgDn call redraw when the view changed. False for any other key.
bool list_navigate(list_view& v, Key k, const std::function<void(Direction)>& step,
                   const std::function<void()>& redraw);

// Writes item `item` on window row `row`, in the highlight colour when
// `highlighted`. Called only for items top..bottom of the view.
using list_row_drawer = std::function<void(int row, std::int32_t item, bool highlighted)>;

// Clears the window (in the colour it was opened with) and draws the items
// top..bottom, the selected one highlighted.
void list_draw_rows(Window& w, const list_view& v, const list_row_drawer& draw);

// Moves the highlight one item down or up. The
// old highlight goes by giving the whole window `normal_attr`; at the edge the
// window scrolls by one inserted or deleted row, so only the newly
// highlighted row is drawn. The caller checks the bound first: down only when
// selected < last, up only when selected > 0.
void list_step(Window& w, list_view& v, Direction direction, std::uint8_t normal_attr,
               const list_row_drawer& draw);

// The change list_step makes to the view, without a window. Answers how the
// window would scroll: 1 when its first row goes (down at the bottom row),
// -1 when a row is inserted at the top (up at row 0), else 0.
int list_step_view(list_view& v, Direction direction);

}  // namespace koram
