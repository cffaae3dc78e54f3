// Letter case of ASCII letters only. DOS names, KORAM.DAT paths and the texts
// of a file list change and compare case this way, whatever the locale; the
// CP437 letters above 127 keep their case, as under DOS.
#pragma once

#include <string>
#include <string_view>

namespace koram {

constexpr char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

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

}  // namespace koram
