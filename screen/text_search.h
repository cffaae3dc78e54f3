// The text search of the file area screen (key T) and of the main menu's
// search over all areas.
//
// A line matches when the search text occurs anywhere in it, both compared in
// capitals (a-z become A-Z, nothing else changes): the name, size and date
// columns, line-break marks and continuation lines all count. The search runs
// from the highlighted entry to the last and stops once at each matching
// entry, however many of its lines match.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "file_list/file_list.h"

namespace koram {

// Where a search runs: over the file area on screen, or as a part of the
// main menu's search over all areas.
enum class SearchScope { this_area, all_areas };

// Longest search text.
constexpr std::size_t SEARCH_TEXT_MAX = 29;

// Searches the open list from its view's selected entry on.
//
// this_area: asks for the text in a prompt window, starting with text;
// Esc in the prompt or an empty text ends without a search. The highlight
// moves down the list as the search goes; at each match the sysop presses a
// key to go on, or Esc to stop there with the match highlighted.
// all_areas: searches for text as given, moves the view's selected without
// drawing, and shows each match in the description viewer; the key that
// closes the viewer decides whether to go on.
//
// text is kept by the caller between searches. A search turns it into
// capitals; the text typed at the prompt comes back without blanks at either
// end (Esc in the prompt leaves text as it was). False when the sysop stopped
// at a match with Esc, true otherwise.
bool text_search(OpenList& open_list, SearchScope scope, std::string& text);

// The prompt "Enter text to find", starting with text, with help_topic for
// Alt-H. False when the sysop left it with Esc; text then stays as it was.
// Otherwise text is what was typed, without blanks at either end.
bool ask_search_text(std::string& text, std::string_view help_topic);

}  // namespace koram
