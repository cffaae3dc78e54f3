/*
 * Edits byte strings in place or builds new ones, with no state kept between calls.
 */
#include "platform/files/text.h"

#include <algorithm>
#include <cstdio>

namespace koram {

void delete_char(char c, std::string& text) { std::erase(text, c); }

void replace_char(std::string& text, char old_char, char new_char) {
  std::replace(text.begin(), text.end(), old_char, new_char);
  // Replacing by NUL cuts the text there, as it would a C string.
  if (new_char == '\0') {
    // The cut falls at the first NUL, even one the text held before the call.
    std::size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
  }
}

int count_char(std::string_view text, char c) {
  return static_cast<int>(std::count(text.begin(), text.end(), c));
}

void replace_all(std::string& text, std::string_view pattern, std::string_view replacement) {
  // An empty pattern is found at every position without moving pos, so the loop would never end.
  if (pattern.empty()) return;
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    std::size_t hit = text.find(pattern, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out.append(replacement);
    pos = hit + pattern.size();
  }
  // A hit always moves pos past 0, so 0 means no hit and text stays as it was.
  if (pos == 0) return;
  out.append(text, pos, std::string::npos);
  text = std::move(out);
}

void insert_at(std::string_view insertion, std::string& text, std::size_t position) {
  // A position past the end appends, where std::string::insert alone would throw.
  text.insert(std::min(position, text.size()), insertion);
}

std::string thousands(std::uint64_t n) {
  std::string digits = std::to_string(n);
  // Going from the right keeps the positions still to come valid: 1234567 becomes 1234,567, then
  // 1,234,567.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string json_quoted(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    // Where char is signed, bytes above 127 would be negative and pass for control characters.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + '"';
}

}  // namespace koram
