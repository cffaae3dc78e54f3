// The text forms of a list: the columns of an entry's first line, entry
// lines told from header lines, the size, date and total texts, and
// descriptions broken into pieces. The list file's layout is described in
// file_list.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace koram {

class file_entry;
struct FileList;

constexpr char LINE_BREAK_MARK = '\x02';

// The longest line the description editor writes when it builds an entry's
// lines (newline counted). Lines read from a file keep their length.
constexpr std::size_t LINE_KEEP = 256;
// A first line longer than this (newline counted) and without any mark gets
// its description broken into pieces on loading.
constexpr std::size_t LINE_WRAP = 78;
constexpr std::size_t PIECE_MAX = 44;

constexpr std::size_t NAME_COLUMN = 0;
constexpr std::size_t NAME_WIDTH = 12;
constexpr std::size_t SIZE_COLUMN = 12;
constexpr std::size_t SIZE_TEXT_WIDTH = 9;
constexpr std::size_t SIZE_COMMA_COLUMN = 17;
constexpr std::size_t DATE_COLUMN = 23;
constexpr std::size_t DATE_TEXT_WIDTH = 8;
constexpr std::size_t DESCRIPTION_COLUMN = 33;

// The characters of line from column on, at most width of them; empty when
// the line ends before column. The newline counts as a character here.
inline std::string_view column_text(std::string_view line, std::size_t column, std::size_t width) {
  if (column >= line.size()) return {};
  return line.substr(column, width);
}

// An entry's name as files are looked for and entries told apart: the name
// column of its first line without trailing blanks, upper-cased.
std::string listed_name_key(std::string_view first_line);

// The entry-line tests.
bool is_entry_line(std::string_view line);

// Breaks a description (the text from column 33 on, ending in the line's
// newline) in place into pieces of at most 44 characters by putting
// line-break marks into it: in place of the last blank that keeps a piece
// short enough, or, when the piece has no blank, inserted before its 45th
// character, so that no character is lost.
void wrap_description(std::string& text, std::size_t from = 0);

// The 9-column size text: "    0,005", "    0,999", "    1,000", "  123,456",
// "1,234,567", "12345,678". Sizes of 100,000,000 bytes and more are given in
// megabytes (1,000,000 bytes) with one decimal, "  100,0MB" ... "99999,9MB",
// then in gigabytes and terabytes the same way ("  123,4GB"), so the text
// keeps its 9 columns and its comma in column 17.
std::string format_size_text(std::uint64_t size);

// A size text read as a number: commas deleted, blanks skipped, the leading
// decimal digits read ("  OFFLINE" is 0). Digits followed by MB, GB ... are
// tenths of that unit ("  123,5MB" is 123,500,000).
inline std::uint64_t size_text_value(std::string_view text) {
  std::size_t i = 0;
  auto skip_commas = [&] {
    while (i < text.size() && text[i] == ',') ++i;
  };
  for (;; ++i) {
    skip_commas();
    if (i >= text.size()) return 0;
    char c = text[i];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r') break;
  }
  std::uint64_t value = 0;
  for (;; ++i) {
    skip_commas();
    if (i >= text.size() || text[i] < '0' || text[i] > '9') break;
    if (value > (UINT64_MAX - 9) / 10) break;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  // A size of 100,000,000 bytes or more is written in tenths of megabytes,
  // gigabytes ... ("  123,5MB"): the digits read are tenths of the unit.
  if (i + 1 >= text.size() || text[i + 1] != 'B') return value;
  static constexpr std::string_view units = "MGTPE";
  const std::size_t unit = units.find(text[i]);
  if (unit == std::string_view::npos) return value;
  std::uint64_t tenth = 100'000;
  for (std::size_t u = 0; u < unit; ++u) tenth *= 1000;
  return value > UINT64_MAX / tenth ? UINT64_MAX : value * tenth;
}

// The size column of an entry's first line read as a number.
std::uint64_t entry_size(const file_entry& entry);

// Comma grouping in place: a comma before the last three characters of a
// text longer than 3, then one before the last seven when the text has become
// longer than 7 ("1234567890" becomes "1234,567,890").
void group_number(std::string& digits);

// The byte total of a list's entries, comma-grouped, counted afresh.
std::string list_total_text(const FileList& list);

// The date text mm-dd-yy.
std::string date_text(const std::tm& t);

}  // namespace koram
