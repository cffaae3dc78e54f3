// The key an entry sorts by, read from its first line, and the comparison
// that defines the order: names with letters folded to capitals, dates by
// year (on a pivot), month and day.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "file_list/file_list.h"
#include "file_list/sort.h"
#include "platform/files/text.h"

namespace koram::sort_detail {

// A sort key with letters folded to capitals; a shorter key is lower at the
// place where it ended than any character.
struct SortKey {
  std::array<unsigned char, 12> bytes{};
  std::uint8_t length = 0;
};

inline unsigned char fold(char c) { return static_cast<unsigned char>(ascii_upper(c)); }

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

inline SortKey make_key(std::string_view line, SortOrder order) {
  SortKey key;
  if (order == SortOrder::file_name) {
    std::size_t n = std::min(line.size(), NAME_WIDTH);
    for (std::size_t i = 0; i < n; ++i) key.bytes[i] = fold(line[i]);
    key.length = static_cast<std::uint8_t>(n);
    return key;
  }
  // Year, month, day of the date text mm-dd-yy. The two-digit year turns on
  // a pivot: 00..79 are 2000..2079 and sort after 80..99. A year that is not
  // two digits sorts among the 1900s.
  bool y2k = line.size() > 30 && is_digit(line[29]) && is_digit(line[30]) && line[29] < '8';
  key.bytes[0] = y2k ? '2' : '1';
  key.bytes[1] = y2k ? '0' : '9';
  key.length = 2;
  static constexpr std::size_t columns[] = {29, 30, 25, 23, 24, 28, 26, 27};
  for (std::size_t c : columns) {
    if (c >= line.size()) break;
    key.bytes[key.length++] = fold(line[c]);
  }
  return key;
}

inline int compare(const SortKey& a, const SortKey& b) {
  std::size_t n = std::min(a.length, b.length);
  for (std::size_t i = 0; i < n; ++i)
    if (a.bytes[i] != b.bytes[i]) return a.bytes[i] < b.bytes[i] ? -1 : 1;
  return a.length == b.length ? 0 : a.length < b.length ? -1 : 1;
}

inline std::string_view first_line(const file_entry& e) {
  return e.lines.empty() ? std::string_view() : e.lines[0];
}

}  // namespace koram::sort_detail
