#include "screen/file_area.h"

#include <algorithm>
#include <string_view>

#include "config/configuration.h"

namespace koram {

namespace {

constexpr std::int32_t LAST_ROW = LIST_ROWS - 1;

// The innermost open list window.
ListWindow* current_list_window = nullptr;

void append_left(std::string& out, std::string_view text, std::size_t width) {
  text = text.substr(0, std::min(text.size(), width));
  out.append(text);
  out.append(width - text.size(), ' ');
}

void append_right(std::string& out, std::string_view text, std::size_t width) {
  text = text.substr(0, std::min(text.size(), width));
  out.append(width - text.size(), ' ');
  out.append(text);
}

void draw_one(Window& w, const FileList& list, int row, std::int32_t item, bool highlighted) {
  if (item < 0 || item > list.last_entry()) return;
  w.put(row, 0, file_row(list, item), highlighted ? colour_list_hilite() : colour_list_normal());
}

}  // namespace

ListWindow::ListWindow()
    : window_(LIST_WINDOW_ROW, 0, SCREEN_COLS, LIST_ROWS, colour_list_normal(),
              colour_list_normal(), Border::none),
      outer_(current_list_window) {
  current_list_window = this;
}

ListWindow::~ListWindow() { current_list_window = outer_; }

std::string file_row(const FileList& list, std::int32_t i) {
  const file_entry& entry = list.entries[static_cast<std::size_t>(i)];
  std::string_view visible = entry.lines[0];
  // The visible part ends at the first line-break mark, else at the newline.
  bool continues = false;
  const std::size_t end = visible.find_first_of(std::string_view("\x02\n", 2));
  if (end != std::string_view::npos) {
    continues = visible[end] == LINE_BREAK_MARK;
    visible = visible.substr(0, end);
  }
  // A part cut short ends at the cut, not at a mark further on.
  if (visible.size() > LIST_ROW_WIDTH) {
    visible = visible.substr(0, LIST_ROW_WIDTH);
    continues = false;
  }

  const char tag = entry.tag == 1 ? static_cast<char>(TAG_MARK) : ' ';
  const char mark = continues ? static_cast<char>(END_MARK) : ' ';
  std::string row;
  row.reserve(LIST_ROW_WIDTH);
  row += tag;
  append_left(row, visible, NAME_WIDTH);
  append_right(row, column_text(visible, SIZE_COLUMN, SIZE_TEXT_WIDTH), SIZE_TEXT_WIDTH);
  row += ' ';
  append_right(row, column_text(visible, DATE_COLUMN, DATE_TEXT_WIDTH), DATE_TEXT_WIDTH);
  row += ' ';
  if (visible.size() > DESCRIPTION_COLUMN) {
    append_left(row, column_text(visible, DESCRIPTION_COLUMN, 45), 45);
    row += mark;
  } else {
    // No description: the end mark stands where the description would begin.
    append_left(row, std::string_view(&mark, 1), 46);
  }
  return row;
}

void draw_rows(const OpenList& open_list) {
  if (current_list_window == nullptr) return;
  Window& w = current_list_window->window();
  list_draw_rows(w, open_list.view, [&](int row, std::int32_t item, bool highlighted) {
    draw_one(w, open_list.list, row, item, highlighted);
  });
}

void draw_current_row(const OpenList& open_list) {
  if (current_list_window == nullptr) return;
  const list_view& v = open_list.view;
  draw_one(current_list_window->window(), open_list.list, v.row, v.selected, true);
}

void move_highlight(OpenList& open_list, Direction direction) {
  if (current_list_window == nullptr) {
    list_step_view(open_list.view, direction);
    return;
  }
  Window& w = current_list_window->window();
  list_step(w, open_list.view, direction, colour_list_normal(),
            [&](int row, std::int32_t item, bool highlighted) {
              draw_one(w, open_list.list, row, item, highlighted);
            });
}

void move_highlight_to(OpenList& open_list, std::int32_t target) {
  list_view& v = open_list.view;
  const std::int32_t distance = target - v.selected;
  if (distance <= 0) return;
  // The highlight moves down the window to its last row, then the page
  // scrolls by one row a step.
  const std::int32_t row = std::min(v.row + distance, LAST_ROW);
  const std::int32_t scrolled = v.row + distance - row;
  v.top += scrolled;
  v.bottom += scrolled;
  v.row = row;
  v.selected = target;
  if (current_list_window == nullptr) return;

  Window& w = current_list_window->window();
  w.fill_attr(colour_list_normal());
  for (std::int32_t i = 0; i < std::min(scrolled, LIST_ROWS); ++i) w.delete_row(0);
  // Each step drew the row it highlighted, and the next step took the
  // highlight off again: the rows passed are drawn plain, the target's lit.
  for (std::int32_t r = std::max(0, row - distance + 1); r <= row; ++r)
    draw_one(w, open_list.list, r, v.top + r, r == row);
}

bool keep_view_on_list(OpenList& open_list) {
  list_view& v = open_list.view;
  const list_view before = v;
  v.last = open_list.list.last_entry();
  if (v.last < 0) {
    v = fresh_list_view(-1);
    return !(v == before);
  }
  v.selected = std::clamp(v.selected, 0, v.last);
  // The page holds the highlight and is full whenever the list can fill it.
  v.top = std::clamp(v.top, std::max(0, v.selected - LAST_ROW),
                     std::min(v.selected, std::max(0, v.last - LAST_ROW)));
  v.bottom = std::min(v.top + LAST_ROW, v.last);
  v.row = v.selected - v.top;
  return !(v == before);
}

void restore_list_view(OpenList& open_list, const list_view& saved) {
  list_view& v = open_list.view;
  v.last = open_list.list.last_entry();
  if (v.last < LIST_ROWS) {
    // A short list keeps the view the pass left, kept on the list.
    keep_view_on_list(open_list);
    return;
  }
  v.top = saved.top;
  v.bottom = saved.bottom;
  v.row = saved.row;
  v.selected = saved.selected;
  if (v.last != saved.last) {
    const std::int32_t current = std::max(std::min(saved.selected, v.last), LAST_ROW);
    v.selected = current;
    v.row = LAST_ROW;
    v.bottom = current;
    v.top = current - LAST_ROW;
  }
  keep_view_on_list(open_list);
}

void toggle_tag(OpenList& open_list) {
  const list_view& v = open_list.view;
  if (v.selected < 0 || v.selected > open_list.list.last_entry()) return;
  file_entry& entry = open_list.list.entries[static_cast<std::size_t>(v.selected)];
  entry.tag = entry.tag == 1 ? 0 : 1;
  if (current_list_window == nullptr) return;
  current_list_window->window().put_char(v.row, 0, entry.tag == 1 ? TAG_MARK : ' ',
                                         colour_list_hilite());
}

void tag_all(OpenList& open_list, bool flag) {
  for (file_entry& entry : open_list.list.entries) entry.tag = flag ? 1 : 0;
  draw_rows(open_list);
}

}  // namespace koram
