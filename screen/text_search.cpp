#include "screen/text_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "config/configuration.h"
#include "file_list/file_list.h"
#include "platform/files/text.h"
#include "platform/terminal/console.h"
#include "platform/terminal/field.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/list_view.h"
#include "platform/terminal/window.h"
#include "screen/file_area.h"
#include "screen/viewer.h"

namespace koram {
namespace {

constexpr std::string_view HELP_TOPIC = "%ltext search%";
constexpr std::uint8_t FIELD_ATTR = 15;

// Whether capitals (already in capitals, not empty) occurs in text, with the
// text's letters compared in capitals. Candidates for the first character
// are found with memchr, in both of its cases.
bool contains_in_capitals(std::string_view text, std::string_view capitals) {
  if (text.size() < capitals.size()) return false;
  const char first = capitals[0];
  const char other = ascii_lower(first);
  const char* p = text.data();
  // The last place a match can start.
  const char* const last = text.data() + (text.size() - capitals.size());
  const std::string_view rest = capitals.substr(1);
  auto find = [&last](const char* from, char c) {
    return static_cast<const char*>(
        std::memchr(from, c, static_cast<std::size_t>(last - from) + 1));
  };
  const char* next_first = find(p, first);
  const char* next_other = other == first ? nullptr : find(p, other);
  for (;;) {
    const char* at;
    if (next_first == nullptr && next_other == nullptr) return false;
    if (next_other == nullptr || (next_first != nullptr && next_first < next_other)) {
      at = next_first;
      next_first = at < last ? find(at + 1, first) : nullptr;
    } else {
      at = next_other;
      next_other = at < last ? find(at + 1, other) : nullptr;
    }
    bool same = true;
    for (std::size_t i = 0; i < rest.size() && same; ++i) same = ascii_upper(at[1 + i]) == rest[i];
    if (same) return true;
  }
}

// A line matches when the text occurs in it. The search text holds no
// newline (the prompt takes printable characters only), so no match can run
// from one line into the next and the entry is searched whole.
bool entry_matches(const file_entry& entry, std::string_view capitals) {
  if (capitals.find('\n') == std::string_view::npos)
    return contains_in_capitals(entry.lines.text(), capitals);
  for (std::size_t i = 0; i < entry.lines.size(); ++i)
    if (contains_in_capitals(entry.lines[i], capitals)) return true;
  return false;
}

// The first entry from `from` to `last` that matches, or -1.
std::int32_t next_match(const FileList& list, std::int32_t from, std::int32_t last,
                        std::string_view capitals) {
  for (std::int32_t i = from; i <= last; ++i)
    if (entry_matches(list.entries[static_cast<std::size_t>(i)], capitals)) return i;
  return -1;
}

// Shows that the highlighted entry matches and answers the key that goes on
// (or stops): typed on screen, or the one that closed the viewer in the
// global run.
Key announce_match(const OpenList& open_list, SearchScope scope) {
  Window w(0, 0, 78, 1, colour_status(), colour_status(), Border::single_line, false);
  w.put(0, 12, "Match found! Press any key to continue, or ESC to quit");
  return scope == SearchScope::all_areas ? view_description(open_list) : read_key();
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

bool text_search(OpenList& open_list, SearchScope scope, std::string& text) {
  if (scope == SearchScope::this_area && !ask_search_text(text, HELP_TOPIC)) return true;
  upper_case(text);
  if (text.empty()) return true;

  const int last = open_list.list.last_entry();
  list_view& view = open_list.view;
  if (view.selected < 0 || view.selected > last) return true;
  // The highlight goes from entry to entry down the list and stops at each
  // match; it is moved once to where it stops, which leaves the screen as the
  // steps one at a time would.
  for (std::int32_t from = view.selected;;) {
    const std::int32_t found = next_match(open_list.list, from, last, text);
    const std::int32_t stop = found < 0 ? last : found;
    if (scope == SearchScope::all_areas)
      view.selected = stop;
    else
      move_highlight_to(open_list, stop);
    if (found < 0) return true;
    if (announce_match(open_list, scope) == key::ESC) return false;
    if (stop >= last) return true;
    from = stop + 1;
  }
}

}  // namespace koram
