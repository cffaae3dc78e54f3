/*
 * Shows the description of the highlighted entry in a scrolling window and hands back the first
 * key it does not use itself, which text_search takes as the answer to a match. description_lines
 * cuts the entry's text at its line-break marks into display lines and pads them to at least a
 * windowful; draw relies on that, as it reads VIEW_ROWS lines each time. view_description redraws
 * after each key it handles, keeping first_shown between 0 and the last place that still fills the
 * window.
 */
#include "screen/viewer.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "config/configuration.h"
#include "dialog/messages.h"
#include "platform/terminal/console.h"
#include "platform/terminal/help.h"
#include "platform/terminal/list_view.h"
#include "platform/terminal/window.h"

namespace koram {
namespace {

constexpr std::string_view HELP_TOPIC = "%view%";
constexpr std::size_t TITLE_WIDTH = 31;
constexpr int ROW_TEXT_WIDTH = 44;
constexpr std::string_view MORE_MARK = "[ MORE ]";
// The border's double line, put back where a "[ MORE ]" mark stood.
const std::string NO_MORE_MARK(MORE_MARK.size(), '\xCD');

std::string_view without_newline(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  return line;
}

// Adds the parts of text between line-break marks, from the part numbered
// first_part on. False when a part would be the 99th display line.
bool add_pieces(std::string_view text, std::size_t first_part, std::vector<std::string>& lines) {
  // With | standing for the mark, "|ab|cd" and a first_part of 1 skips the empty part 0 and adds
  // ab and cd; an empty text with first_part 0 adds one empty line.
  std::size_t part = 0;
  for (;;) {
    const std::size_t mark = text.find(LINE_BREAK_MARK);
    const std::string_view piece = text.substr(0, mark);
    if (part++ >= first_part) {
      // Checked only when another piece comes, so exactly VIEW_LINES_MAX lines still pass.
      if (lines.size() >= VIEW_LINES_MAX) return false;
      lines.emplace_back(piece.substr(0, VIEW_PIECE_MAX));
    }
    if (mark == std::string_view::npos) return true;
    text.remove_prefix(mark + 1);
  }
}

void draw(Window& w, const std::vector<std::string>& lines, std::size_t first_shown) {
  for (int r = 0; r < VIEW_ROWS; ++r) {
    // lines must hold at least first_shown + VIEW_ROWS strings. The numbers shown count from 1, so
    // a first_shown of 2 puts 3 on the top row.
    const std::size_t n = first_shown + static_cast<std::size_t>(r);
    char row[80];
    std::snprintf(row, sizeof row, "%2zu:  %-*.*s", n + 1, ROW_TEXT_WIDTH, ROW_TEXT_WIDTH,
                  lines[n].c_str());
    w.put(r, 3, row);
  }
  const std::uint8_t mark_attr = colour_hilite_on(colour_list_normal());
  // Both borders are written on each call, or a mark would stay after scrolling to that end.
  if (first_shown > 0) {
    w.title_top(MORE_MARK, Align::right, mark_attr);
  } else {
    w.title_top(NO_MORE_MARK, Align::right, w.border_attr());
  }
  if (first_shown + VIEW_ROWS < lines.size()) {
    w.title_bottom(MORE_MARK, Align::right, mark_attr);
  } else {
    w.title_bottom(NO_MORE_MARK, Align::right, w.border_attr());
  }
}

}  // namespace

bool description_lines(const file_entry& entry, std::vector<std::string>& lines) {
  lines.clear();
  lines.reserve(VIEW_LINES_MAX);
  const std::string_view first = entry.lines[0];
  // substr throws when it starts past the end, so a short first line is taken as an empty
  // description, which still gets a display line.
  const std::string_view description =
      first.size() > DESCRIPTION_COLUMN ? without_newline(first.substr(DESCRIPTION_COLUMN)) : "";
  bool fits = add_pieces(description, 0, lines);
  for (std::size_t i = 1; fits && i < entry.lines.size(); ++i) {
    const std::string_view line = without_newline(entry.lines[i]);
    // The part ahead of a continuation line's leading mark is not a piece.
    const bool leading_mark = !line.empty() && line.front() == LINE_BREAK_MARK;
    fits = add_pieces(line, leading_mark ? 1 : 0, lines);
  }
  if (!fits) {
    lines.clear();
    return false;
  }
  if (lines.size() < static_cast<std::size_t>(VIEW_ROWS)) lines.resize(VIEW_ROWS);
  return true;
}

// Returns 0 without opening the window when no valid entry is selected, and also 0 after an error
// message.
Key view_description(const OpenList& open_list) {
  const FileList& list = open_list.list;
  const int current = open_list.view.selected;
  if (list.last_entry() < 0 || current < 0 || current > list.last_entry()) return 0;
  const file_entry& entry = list.entries[static_cast<std::size_t>(current)];

  Window w(5, 0, 78, VIEW_ROWS, colour_status(), colour_status(), Border::double_line, false);
  std::string title(without_newline(entry.lines[0]).substr(0, TITLE_WIDTH));
  title.resize(TITLE_WIDTH, ' ');
  w.title_top("[ " + title + " ]", Align::left, colour_hilite_on(colour_status()));

  std::vector<std::string> lines;
  try {
    lines.reserve(VIEW_LINES_MAX);
  } catch (const std::bad_alloc&) {
    report_error("Not enough memory for for viewing", "", false);
    return 0;
  }
  bool fits = false;
  try {
    fits = description_lines(entry, lines);
  } catch (const std::bad_alloc&) {
    lines = {};
    report_error("Not enough memory for viewing", "", false);
    return 0;
  }
  if (!fits) {
    report_error("Cannot view descriptions over 99 lines", "", false);
    return 0;
  }

  // The padding keeps this unsigned difference from wrapping: VIEW_ROWS lines give 0 and no
  // scrolling, three more give 3.
  const std::size_t last_first = lines.size() - VIEW_ROWS;
  std::size_t first_shown = 0;
  for (;;) {
    draw(w, lines, first_shown);
    const Key k = read_key();
    switch (k) {
      case key::UP:
        if (first_shown > 0) --first_shown;
        break;
      case key::DOWN:
        if (first_shown < last_first) ++first_shown;
        break;
      case key::PGUP:
        // Compared before subtracting, because the unsigned first_shown would wrap below 0.
        first_shown =
            first_shown > static_cast<std::size_t>(VIEW_ROWS) ? first_shown - VIEW_ROWS : 0;
        break;
      case key::PGDN:
        first_shown = std::min(first_shown + VIEW_ROWS, last_first);
        break;
      case key::ALT_H:
        help_show(HELP_TOPIC);
        break;
      default:
        return k;
    }
  }
}

}  // namespace koram
