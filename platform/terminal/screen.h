// The virtual 80 x 25 text screen: each cell a CP437 byte and a DOS attribute
// (background << 4 | foreground). Nothing above the platform knows the terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace koram {

constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_COLS = 80;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

struct Screen {
  std::array<Cell, SCREEN_ROWS * SCREEN_COLS> cells{};
  int cursor_row = 0;
  int cursor_col = 0;
  bool cursor_visible = false;

  Cell& at(int row, int col) { return cells[static_cast<std::size_t>(row * SCREEN_COLS + col)]; }
  const Cell& at(int row, int col) const {
    return cells[static_cast<std::size_t>(row * SCREEN_COLS + col)];
  }
  void clear(std::uint8_t attr);
  bool operator==(const Screen&) const = default;
};

// The one screen all windows draw on.
Screen& screen();

// Keeps the cursor's visibility as it was when made, and puts it back so when
// it ends; hides the cursor meanwhile when told to.
class CursorKeeper {
 public:
  explicit CursorKeeper(bool hide) : was_visible_(screen().cursor_visible) {
    if (hide) screen().cursor_visible = false;
  }
  ~CursorKeeper() { screen().cursor_visible = was_visible_; }
  CursorKeeper(const CursorKeeper&) = delete;
  CursorKeeper& operator=(const CursorKeeper&) = delete;

 private:
  bool was_visible_;
};

}  // namespace koram
