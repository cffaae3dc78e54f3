// The window kit. A window is opened at a screen row and column; its width and
// height count the inside only, a border adds one cell on each side. Inside
// coordinates are relative to the first cell within the border. Destroying a
// Window puts back exactly what was under it, shadow included.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/screen.h"

namespace koram {

enum class Border { none, single_line, double_line };
enum class Align { left, centre, right };

class Window {
 public:
  Window(int row, int col, int width, int height, std::uint8_t attr, std::uint8_t border_attr,
         Border border = Border::single_line, bool shadow = false);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  std::uint8_t attr() const { return attr_; }
  std::uint8_t border_attr() const { return border_attr_; }
  // Screen position of the inside's top-left cell.
  int origin_row() const;
  int origin_col() const;

  // Titles on the border; ignored for a window without a border.
  void title_top(std::string_view text, Align where, std::uint8_t attr);
  void title_bottom(std::string_view text, Align where, std::uint8_t attr);

  // Text is CP437 bytes, clipped at the window's inside edge.
  void put(int row, int col, std::string_view text);
  void put(int row, int col, std::string_view text, std::uint8_t attr);
  void put_char(int row, int col, std::uint8_t ch, std::uint8_t attr);
  // Formatted output at the window's cursor: '\n' to the next row (scrolling
  // at the bottom), '\a' rings the bell.
  void print(std::string_view text);
  void printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void move_cursor(int row, int col);

  void clear();
  void clear_to_eol(int row, int col);
  void fill_attr(std::uint8_t attr);
  // Inserts a blank row at row (rows below move down, the last is lost), or
  // deletes it (rows below move up, a blank row enters at the bottom).
  void insert_row(int row);
  void delete_row(int row);

 private:
  int row_, col_, width_, height_;
  std::uint8_t attr_, border_attr_;
  Border border_;
  bool shadow_;
  int cur_row_ = 0, cur_col_ = 0;
  // What was under the window and its shadow.
  int saved_row_, saved_col_, saved_width_, saved_height_;
  std::vector<Cell> saved_;
};

// The whole screen kept aside and put back when the guard ends.
class ScreenSave {
 public:
  ScreenSave();
  ~ScreenSave();
  ScreenSave(const ScreenSave&) = delete;
  ScreenSave& operator=(const ScreenSave&) = delete;

 private:
  Screen saved_;
};

}  // namespace koram
