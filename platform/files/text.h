// Small text routines shared by every layer.
//
// Letter case is that of ASCII letters only: DOS names, KORAM.DAT paths and
// the texts of a file list change and compare case this way, whatever the
// locale; the CP437 letters above 127 keep their case, as under DOS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace koram {

constexpr char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline void upper_case(std::string& text) {
  for (char& c : text) c = ascii_upper(c);
}

inline std::string lower_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

constexpr bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// Blanks taken off the end of a text, or off both ends.
inline void trim_trailing_blanks(std::string& text) {
  std::size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
}

inline void trim_blanks(std::string& text) {
  trim_trailing_blanks(text);
  text.erase(0, text.find_first_not_of(' '));
}

// A line read with its newline, without it.
inline void remove_newline(std::string& line) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
}

// A DOS directory path ends in a backslash.
inline void end_with_backslash(std::string& path) {
  if (path.empty() || path.back() != '\\') path.push_back('\\');
}

// Single characters deleted, replaced (a NUL put in ends the text there) or
// counted, and texts replaced or put in.
void delete_char(char c, std::string& text);
void replace_char(std::string& text, char old_char, char new_char);
int count_char(std::string_view text, char c);
// Replaces each occurrence of pattern once, left to right; a replacement
// holding the pattern is not searched again.
void replace_all(std::string& text, std::string_view pattern, std::string_view replacement);
void insert_at(std::string_view insertion, std::string& text, std::size_t position);

// A number with a comma between each group of three digits ("1,234,567"),
// as the reports and lists for callers show byte counts.
std::string thousands(std::uint64_t n);

// A JSON string of UTF-8 text, with its quotes: the quote and the backslash
// escaped, the control characters below 0x20 as \u00xx, the rest as it
// stands.
std::string json_quoted(std::string_view utf8);

}  // namespace koram
