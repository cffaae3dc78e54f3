// The file area screen: one area's file list in a 15-row window with a
// highlight bar, the tag marks and the movement over the list. The command
// loop and its key table are in frame/area_commands.h, the key summary window
// in frame/key_summary.h.
//
// Screen rows: 0-3 status window, 4-18 list window, 19-23 key summary window.
//
// A list row is 78 CP437 bytes:
//
//   column  0       tag mark: 251 when the entry is tagged, else a blank
//   columns 1..12   the name column
//   columns 13..21  the size column, right-justified
//   column  22      blank
//   columns 23..30  the date column, right-justified
//   column  31      blank
//   columns 32..76  the first 45 characters of the description column
//   column  77      end mark: 25 when the first line goes on behind a
//                   line-break mark, else a blank
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "file_list/file_list.h"
#include "platform/terminal/list_view.h"
#include "platform/terminal/window.h"

namespace koram {

constexpr int LIST_WINDOW_ROW = 4;
constexpr std::size_t LIST_ROW_WIDTH = 78;
constexpr std::uint8_t TAG_MARK = 251;
constexpr std::uint8_t END_MARK = 25;

// The list window (rows 4-18, no border, colour_list_normal) for as long as
// the object lives. The drawing operations below show the open list given to
// them in the innermost one open; with none open they only change its view.
class ListWindow {
 public:
  ListWindow();
  ~ListWindow();
  ListWindow(const ListWindow&) = delete;
  ListWindow& operator=(const ListWindow&) = delete;
  Window& window() { return window_; }

 private:
  Window window_;
  ListWindow* outer_;
};

// The row of entry i of list as shown.
std::string file_row(const FileList& list, std::int32_t i);

// Redraws every row of the list window, the current entry highlighted.
void draw_rows(const OpenList& open_list);
// Redraws the highlighted row alone, after a command changed its entry.
void draw_current_row(const OpenList& open_list);
// Moves the highlight one entry down or up, scrolling the window by
// one row at its edge and drawing only the newly highlighted row. The caller
// checks the bound first.
void move_highlight(OpenList& open_list, Direction direction);
// Moves the highlight down to entry target, leaving the view and the list
// window exactly as that many calls of move_highlight(Direction::down)
// would, but drawing at most one page. target lies on the list, at or after
// the highlight.
void move_highlight_to(OpenList& open_list, std::int32_t target);
// Puts the view back after a pass that may have removed entries, from a copy
// taken before it. The caller redraws the rows.
void restore_list_view(OpenList& open_list, const list_view& saved);
// Flips the tag of the current entry and redraws its mark.
void toggle_tag(OpenList& open_list);
// Tags (true) or untags (false) every entry and redraws the rows.
void tag_all(OpenList& open_list, bool flag);

// Brings the view into line with its list when a command left it
// pointing past the list's end: last follows the list, the highlight stays
// on the list, and the page shows it. True when the view changed (the
// caller redraws the rows).
bool keep_view_on_list(OpenList& open_list);

}  // namespace koram
