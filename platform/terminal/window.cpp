/*
 * Draws text-mode windows straight into the shared screen() buffer and puts back what they
 * covered. The constructor copies the cells under the window and its shadow, then paints shadow,
 * border and a blank inside; the destructor writes the copy back. Inside text passes through
 * put_char, which clips to the window, then set_cell, which clips to the screen. A copy holds the
 * cells as they stood at opening, so overlapping windows must close in reverse order.
 */
#include "platform/terminal/window.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "platform/terminal/console.h"

namespace koram {
namespace {

constexpr std::uint8_t SHADOW_ATTR = 0x08;

// CP437 codes of the frame pieces. The two tables below fill these fields by position, so the
// order must match.
struct BorderChars {
  std::uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};
constexpr BorderChars SINGLE_LINE{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr BorderChars DOUBLE_LINE{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};

bool on_screen(int row, int col) {
  return row >= 0 && row < SCREEN_ROWS && col >= 0 && col < SCREEN_COLS;
}

void set_cell(int row, int col, std::uint8_t ch, std::uint8_t attr) {
  if (on_screen(row, col)) screen().at(row, col) = Cell{ch, attr};
}

}  // namespace

Window::Window(int row, int col, int width, int height, std::uint8_t attr, std::uint8_t border_attr,
               Border border, bool shadow)
    : row_(row),
      col_(col),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      attr_(attr),
      border_attr_(border_attr),
      border_(border),
      shadow_(shadow) {
  const int frame = border_ == Border::none ? 0 : 1;
  const int outer_w = width_ + 2 * frame;
  const int outer_h = height_ + 2 * frame;
  // The shadow lies two columns to the right and one row below.
  const int last_row = row_ + outer_h - 1 + (shadow_ ? 1 : 0);
  const int last_col = col_ + outer_w - 1 + (shadow_ ? 2 : 0);

  // The saved rectangle is window plus shadow cut to the screen, and is empty for a window wholly
  // outside. A bordered, shadowed window 30 wide and 10 high at row 20, column 70 has last_row 32
  // and last_col 103, which leaves 5 rows and 10 columns to save.
  saved_row_ = std::clamp(row_, 0, SCREEN_ROWS);
  saved_col_ = std::clamp(col_, 0, SCREEN_COLS);
  saved_height_ = std::max(0, std::min(last_row + 1, SCREEN_ROWS) - saved_row_);
  saved_width_ = std::max(0, std::min(last_col + 1, SCREEN_COLS) - saved_col_);
  saved_.reserve(static_cast<std::size_t>(saved_width_ * saved_height_));
  // The copy must be complete before anything is drawn; it runs row by row, the order in which the
  // destructor reads it.
  Screen& s = screen();
  for (int r = saved_row_; r < saved_row_ + saved_height_; ++r)
    for (int c = saved_col_; c < saved_col_ + saved_width_; ++c) saved_.push_back(s.at(r, c));

  if (shadow_) {
    auto darken = [&s](int r, int c) {
      if (on_screen(r, c)) s.at(r, c).attr = SHADOW_ATTR;
    };
    for (int r = row_ + 1; r <= row_ + outer_h; ++r) {
      darken(r, col_ + outer_w);
      darken(r, col_ + outer_w + 1);
    }
    // The loop above has already darkened the two right-hand columns on this row. For a box 6 wide
    // at column 10 it did 16 and 17, and this one does 12 to 15.
    for (int c = col_ + 2; c < col_ + outer_w; ++c) darken(row_ + outer_h, c);
  }

  if (border_ != Border::none) {
    const BorderChars& b = border_ == Border::double_line ? DOUBLE_LINE : SINGLE_LINE;
    const int bottom = row_ + outer_h - 1;
    const int right = col_ + outer_w - 1;
    set_cell(row_, col_, b.top_left, border_attr_);
    set_cell(row_, right, b.top_right, border_attr_);
    set_cell(bottom, col_, b.bottom_left, border_attr_);
    set_cell(bottom, right, b.bottom_right, border_attr_);
    for (int c = col_ + 1; c < right; ++c) {
      set_cell(row_, c, b.horizontal, border_attr_);
      set_cell(bottom, c, b.horizontal, border_attr_);
    }
    for (int r = row_ + 1; r < bottom; ++r) {
      set_cell(r, col_, b.vertical, border_attr_);
      set_cell(r, right, b.vertical, border_attr_);
    }
  }
  clear();
}

Window::~Window() {
  Screen& s = screen();
  auto it = saved_.begin();
  for (int r = saved_row_; r < saved_row_ + saved_height_; ++r)
    for (int c = saved_col_; c < saved_col_ + saved_width_; ++c) s.at(r, c) = *it++;
}

int Window::origin_row() const { return row_ + (border_ == Border::none ? 0 : 1); }
int Window::origin_col() const { return col_ + (border_ == Border::none ? 0 : 1); }

namespace {

// Start column, within the inside, of a title of length len.
int title_start(int width, int len, Align where) {
  switch (where) {
    case Align::left:
      return 0;
    case Align::centre:
      return (width - len) / 2;
    case Align::right:
      return width - len;
  }
  return 0;
}

}  // namespace

void Window::title_top(std::string_view text, Align where, std::uint8_t attr) {
  if (border_ == Border::none) return;
  text = text.substr(0, static_cast<std::size_t>(width_));
  const int start = title_start(width_, static_cast<int>(text.size()), where);
  for (std::size_t i = 0; i < text.size(); ++i)
    set_cell(row_, origin_col() + start + static_cast<int>(i), static_cast<std::uint8_t>(text[i]),
             attr);
}

// The bottom border is height_ rows below the first inside row: with row_ 1 and height_ 2,
// origin_row() is 2 and the title goes on row 4.
void Window::title_bottom(std::string_view text, Align where, std::uint8_t attr) {
  if (border_ == Border::none) return;
  text = text.substr(0, static_cast<std::size_t>(width_));
  const int start = title_start(width_, static_cast<int>(text.size()), where);
  for (std::size_t i = 0; i < text.size(); ++i)
    set_cell(origin_row() + height_, origin_col() + start + static_cast<int>(i),
             static_cast<std::uint8_t>(text[i]), attr);
}

void Window::put(int row, int col, std::string_view text) { put(row, col, text, attr_); }

// The column advances past clipped characters too, so "xyz" at column -2 shows just the z, in
// column 0.
void Window::put(int row, int col, std::string_view text, std::uint8_t attr) {
  for (char ch : text) put_char(row, col++, static_cast<std::uint8_t>(ch), attr);
}

void Window::put_char(int row, int col, std::uint8_t ch, std::uint8_t attr) {
  if (row < 0 || row >= height_ || col < 0 || col >= width_) return;
  set_cell(origin_row() + row, origin_col() + col, ch, attr);
}

// cur_col_ may equal width_, which means the row is full and the wrap waits for the next
// character. On the last row new_line scrolls by deleting row 0 and the cursor stays on the bottom
// row.
void Window::print(std::string_view text) {
  auto new_line = [this] {
    cur_col_ = 0;
    if (++cur_row_ >= height_) {
      delete_row(0);
      cur_row_ = std::max(height_ - 1, 0);
    }
  };
  for (char ch : text) {
    switch (ch) {
      case '\n':
        new_line();
        break;
      case '\r':
        cur_col_ = 0;
        break;
      case '\a':
        ring_bell();
        break;
      default:
        // Wrap only when there is a character to place, so a row filled to
        // the edge and then ended with '\n' does not leave a blank row.
        if (cur_col_ >= width_) new_line();
        put_char(cur_row_, cur_col_++, static_cast<std::uint8_t>(ch), attr_);
        break;
    }
  }
}

void Window::printf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list again;
  // The measuring call uses up args, so the second pass needs its own copy. A negative n (format
  // error) or an empty result prints nothing.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  if (n > 0) {
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), fmt, again);
    text.resize(static_cast<std::size_t>(n));
    print(text);
  }
  va_end(again);
}

void Window::move_cursor(int row, int col) {
  cur_row_ = std::clamp(row, 0, std::max(height_ - 1, 0));
  // Column width_ is allowed: it is the full-row position, from which print wraps before placing a
  // character.
  cur_col_ = std::clamp(col, 0, width_);
}

void Window::clear() {
  for (int r = 0; r < height_; ++r) clear_to_eol(r, 0);
  cur_row_ = 0;
  cur_col_ = 0;
}

void Window::clear_to_eol(int row, int col) {
  for (int c = std::max(col, 0); c < width_; ++c) put_char(row, c, ' ', attr_);
}

// Recolours the cells but leaves attr_ alone, so later printing and clearing use the window's own
// attribute again.
void Window::fill_attr(std::uint8_t attr) {
  for (int r = 0; r < height_; ++r)
    for (int c = 0; c < width_; ++c)
      if (on_screen(origin_row() + r, origin_col() + c))
        screen().at(origin_row() + r, origin_col() + c).attr = attr;
}

namespace {

void copy_row(int from_row, int to_row, int col, int width) {
  for (int c = col; c < col + width; ++c)
    if (on_screen(from_row, c) && on_screen(to_row, c))
      screen().at(to_row, c) = screen().at(from_row, c);
}

}  // namespace

void Window::insert_row(int row) {
  if (row < 0 || row >= height_) return;
  // Goes from the bottom up so that each row is copied before it is overwritten; delete_row goes
  // top down for the same reason. The cursor does not move in either.
  for (int r = height_ - 1; r > row; --r)
    copy_row(origin_row() + r - 1, origin_row() + r, origin_col(), width_);
  clear_to_eol(row, 0);
}

void Window::delete_row(int row) {
  if (row < 0 || row >= height_) return;
  for (int r = row; r < height_ - 1; ++r)
    copy_row(origin_row() + r + 1, origin_row() + r, origin_col(), width_);
  clear_to_eol(height_ - 1, 0);
}

ScreenSave::ScreenSave() : saved_(screen()) {}
ScreenSave::~ScreenSave() { screen() = saved_; }

}  // namespace koram
