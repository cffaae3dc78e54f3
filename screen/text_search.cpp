#include "screen/text_search.h"

#include <algorithm>
#include <string_view>

#include "platform/list_view.h"
#include "config/configuration.h"
#include "filelist/filelist.h"
#include "platform/console.h"
#include "platform/field.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "platform/window.h"
#include "screen/file_area.h"
#include "screen/viewer.h"

namespace koram {
namespace {

constexpr std::string_view HELP_TOPIC = "%ltext search%";
constexpr std::uint8_t FIELD_ATTR = 15;

// Whether capitals (already in capitals, not empty) occurs in line, with the
// line's letters compared in capitals.
bool line_matches(std::string_view line, std::string_view capitals) {
  return std::search(line.begin(), line.end(), capitals.begin(), capitals.end(),
                     [](char a, char b) { return ascii_upper(a) == b; }) != line.end();
}

bool entry_matches(const file_entry& entry, std::string_view capitals) {
  for (std::size_t i = 0; i < entry.lines.size(); ++i)
    if (line_matches(entry.lines[i], capitals)) return true;
  return false;
}

// Shows that the highlighted entry matches and answers the key that goes on
// (or stops): typed on screen, or the one that closed the viewer in the
// global run.
Key announce_match(SearchScope scope) {
  Window w(0, 0, 78, 1, colour_status(), colour_status(), Border::single_line, false);
  w.put(0, 12, "Match found! Press any key to continue, or ESC to quit");
  return scope == SearchScope::all_areas ? view_description() : read_key();
}

}  // namespace

bool ask_search_text(std::string& text, std::string_view help_topic) {
  std::string edited = text;
  Key k;
  {
    Window w(9, 22, 33, 5, colour_input(), colour_input(), Border::single_line, true);
    w.put(1, 6, "Enter text to find");
    k = input_field(w, 3, 2, edited, std::string(SEARCH_TEXT_MAX, 't'), ' ', FIELD_ATTR,
                    help_topic);
  }
  if (k == key::ESC) return false;
  trim_blanks(edited);
  text = edited;
  return true;
}

bool text_search(SearchScope scope, std::string& text) {
  if (scope == SearchScope::this_area && !ask_search_text(text, HELP_TOPIC)) return true;
  upper_case(text);
  if (text.empty()) return true;

  const int last = file_list.last_entry();
  if (file_view.selected < 0 || file_view.selected > last) return true;
  for (;;) {
    const file_entry& entry = file_list.entries[static_cast<std::size_t>(file_view.selected)];
    if (entry_matches(entry, text) && announce_match(scope) == key::ESC) return false;
    if (file_view.selected >= last) return true;
    if (scope == SearchScope::all_areas) {
      ++file_view.selected;
    } else {
      move_highlight(Direction::down);
    }
  }
}

}  // namespace koram
