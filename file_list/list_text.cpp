// The text forms of a list: entry lines told from header lines, an entry's
// listed name, the size, date and total texts, descriptions broken into pieces.
#include "file_list/list_text.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "file_list/file_list.h"
#include "platform/files/text.h"

namespace koram {

std::string listed_name_key(std::string_view first_line) {
  std::string name(first_line.substr(0, std::min(first_line.find('\n'), NAME_WIDTH)));
  trim_trailing_blanks(name);
  upper_case(name);
  return name;
}

bool is_entry_line(std::string_view line) {
  // The comma of a size text, with at least one character after it.
  if (line.size() > SIZE_COMMA_COLUMN + 1 && line[SIZE_COMMA_COLUMN] == ',') return true;
  // "OFFLINE" in place of a size, right-justified in the size column.
  static constexpr std::string_view offline = "offline";
  constexpr std::size_t OFFLINE_COLUMN = SIZE_COLUMN + SIZE_TEXT_WIDTH - offline.size();
  if (line.size() < OFFLINE_COLUMN + offline.size()) return false;
  for (std::size_t i = 0; i < offline.size(); ++i) {
    if (ascii_lower(line[OFFLINE_COLUMN + i]) != offline[i]) return false;
  }
  return true;
}

void wrap_description(std::string& text, std::size_t from) {
  std::size_t start = from;
  while (start < text.size() && text.size() - start > PIECE_MAX + 1) {
    std::size_t k = PIECE_MAX;
    while (k >= 1 && text[start + k] != ' ') --k;
    if (k >= 1) {
      text[start + k] = LINE_BREAK_MARK;
      start += k + 1;
    } else {
      // No blank: the mark goes in before the 45th character, which moves on.
      text.insert(start + PIECE_MAX, 1, LINE_BREAK_MARK);
      start += PIECE_MAX + 1;
    }
  }
}

std::string format_size_text(std::uint64_t size) {
  char buf[32];
  if (size >= 100'000'000) {
    // Too many digits for the column: megabytes (then gigabytes ...) with one
    // decimal, the comma still in the size column's sixth place.
    static constexpr const char* units[] = {"MB", "GB", "TB", "PB", "EB"};
    std::uint64_t unit = 1'000'000;
    for (const char* u : units) {
      std::uint64_t tenth = unit / 10;
      std::uint64_t tenths = size / tenth + (size % tenth >= tenth / 2 ? 1 : 0);
      if (tenths < 1'000'000 || u == units[4]) {
        std::snprintf(buf, sizeof buf, "%5llu,%llu%s", static_cast<unsigned long long>(tenths / 10),
                      static_cast<unsigned long long>(tenths % 10), u);
        return buf;
      }
      unit *= 1000;
    }
  }
  std::string s = std::to_string(size);
  switch (s.size()) {
    case 1:
      s.insert(0, "0,00");
      break;
    case 2:
      s.insert(0, "0,0");
      break;
    case 3:
      s.insert(0, "0,");
      break;
    default:
      s.insert(s.size() - 3, ",");
      break;
  }
  if (s.size() == 8) s.insert(1, ",");
  return std::string(SIZE_TEXT_WIDTH - s.size(), ' ') + s;
}

std::uint64_t entry_size(const file_entry& entry) {
  if (entry.lines.empty()) return 0;
  return size_text_value(column_text(entry.lines[0], SIZE_COLUMN, SIZE_TEXT_WIDTH));
}

std::string list_total_text(const FileList& list) {
  std::uint64_t total = 0;
  for (const file_entry& entry : list.entries) total += entry_size(entry);
  std::string text = std::to_string(total);
  group_number(text);
  return text;
}

void group_number(std::string& digits) {
  if (digits.size() > 3) insert_at(",", digits, digits.size() - 3);
  if (digits.size() > 7) insert_at(",", digits, digits.size() - 7);
}

std::string date_text(const std::tm& t) {
  char buf[16];
  int year = ((t.tm_year + 1900) % 100 + 100) % 100;
  std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", (t.tm_mon + 1) % 100, t.tm_mday % 100, year);
  return buf;
}

}  // namespace koram
