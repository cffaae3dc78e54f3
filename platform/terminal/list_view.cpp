/*
 * Works out where the highlight and the page around it go when a list is moved through. The paging
 * functions change only the view and report whether it changed, and list_navigate turns that
 * report into the caller's redraw. Moves by one item go to the caller's step callback instead.
 * list_step carries out such a move on view and window together, drawing a single row.
 */
#include "platform/terminal/list_view.h"

namespace koram {

namespace {

constexpr std::int32_t LAST_ROW = LIST_ROWS - 1;

// The bottom of a page that starts at item 0.
std::int32_t first_page_bottom(const list_view& v) { return v.last < LAST_ROW ? v.last : LAST_ROW; }

}  // namespace

bool list_home(list_view& v) {
  if (v.last < 0 || v.selected == 0) return false;
  v.top = 0;
  v.row = 0;
  v.selected = 0;
  v.bottom = first_page_bottom(v);
  return true;
}

bool list_end(list_view& v) {
  if (v.last < 0 || v.selected == v.last) return false;
  v.selected = v.bottom = v.last;
  if (v.last >= LAST_ROW) {
    v.top = v.last - LAST_ROW;
    v.row = LAST_ROW;
  } else {
    v.top = 0;
    v.row = v.last;
  }
  return true;
}

bool list_page_up(list_view& v) {
  if (v.last < 0 || v.selected == 0) return false;
  // On items 0..14 a full page back would pass the start, so the highlight goes to item 0.
  if (v.selected <= LAST_ROW) {
    v.selected = v.row = v.top = 0;
    v.bottom = first_page_bottom(v);
    return true;
  }
  v.selected -= LIST_ROWS;
  v.top -= LIST_ROWS;
  v.bottom -= LIST_ROWS;
  // The page start stops at 0 and row takes up the difference: top 10, selected 20 become top 0,
  // selected 5, row 5.
  if (v.top < 0) {
    v.top = 0;
    v.bottom = first_page_bottom(v);
    v.row = v.selected;
  }
  return true;
}

bool list_page_down(list_view& v) {
  if (v.last < 0 || v.selected == v.last) return false;
  // True when at least 15 items follow, so selected + 15 is still a valid index.
  if (v.selected < v.last - LAST_ROW) {
    v.selected += LIST_ROWS;
    v.top += LIST_ROWS;
    v.bottom += LIST_ROWS;
    // With last 39, top 15 and selected 15, bottom would be 44; the page is pulled back to 25..39
    // and selected 30 lands on row 5.
    if (v.bottom > v.last) {
      v.bottom = v.last;
      v.top = v.last - LAST_ROW;
      v.row = v.selected - v.top;
    }
    return true;
  }
  v.selected = v.bottom = v.last;
  v.row = LAST_ROW;
  v.top = v.last - LAST_ROW;
  // A list that fits on one page does not scroll; with last 9 the top just computed would be -5.
  if (v.last <= LAST_ROW) {
    v.row = v.last;
    v.top = 0;
  }
  return true;
}

bool list_navigate(list_view& v, Key k, const std::function<void(Direction)>& step,
                   const std::function<void()>& redraw) {
  bool changed = false;
  switch (k) {
    case key::UP:
      // At either end the key still counts as handled, though step is not called.
      if (v.last >= 0 && v.selected > 0) step(Direction::up);
      return true;
    case key::DOWN:
      if (v.last >= 0 && v.selected < v.last) step(Direction::down);
      return true;
    case key::HOME:
      changed = list_home(v);
      break;
    case key::END:
      changed = list_end(v);
      break;
    case key::PGUP:
      changed = list_page_up(v);
      break;
    case key::PGDN:
      changed = list_page_down(v);
      break;
    default:
      return false;
  }
  if (changed) redraw();
  return true;
}

void list_draw_rows(Window& w, const list_view& v, const list_row_drawer& draw) {
  w.clear();
  for (std::int32_t i = v.top; i <= v.bottom && i <= v.last; ++i) {
    draw(static_cast<int>(i - v.top), i, i == v.selected);
  }
}

int list_step_view(list_view& v, Direction direction) {
  const int step = direction == Direction::down ? 1 : -1;
  int scrolled = 0;
  if (step > 0 && v.row == LAST_ROW) {
    ++v.top;
    ++v.bottom;
    scrolled = 1;
  } else if (step < 0 && v.row == 0) {
    --v.top;
    --v.bottom;
    scrolled = -1;
  } else {
    v.row += step;
  }
  v.selected += step;
  return scrolled;
}

void list_step(Window& w, list_view& v, Direction direction, std::uint8_t normal_attr,
               const list_row_drawer& draw) {
  // This must come before the new row is drawn, or it would wipe out the new highlight.
  w.fill_attr(normal_attr);
  const int scrolled = list_step_view(v, direction);
  if (scrolled > 0) w.delete_row(0);
  if (scrolled < 0) w.insert_row(0);
  draw(v.row, v.selected, true);
}

}  // namespace koram
