// The description viewer: the whole description of the highlighted entry,
// one piece per numbered row, ten rows at a time, with scrolling.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "file_list/file_list.h"
#include "platform/terminal/keys.h"

namespace koram {

// Rows of the viewer window, widest piece shown, most pieces viewed.
constexpr int VIEW_ROWS = 10;
constexpr std::size_t VIEW_PIECE_MAX = 45;
constexpr std::size_t VIEW_LINES_MAX = 98;

// The display lines of an entry: the pieces of the first line's description
// (from column 33), then those of each continuation line, each cut to 45
// characters and padded with empty lines up to 10. False, with lines left
// empty, when the description has more than 98 pieces.
bool description_lines(const file_entry& entry, std::vector<std::string>& lines);

// Shows the description of the open list's highlighted entry in a
// window over the list and scrolls it with Up, Down, PgUp and PgDn (Alt-H
// gives help). Answers the key that closed the viewer, or 0 when nothing was
// shown: an empty list, or a description too long to view (reported in an
// error window). Nothing in the list changes and the screen is left as it was.
Key view_description(const OpenList& open_list);

}  // namespace koram
