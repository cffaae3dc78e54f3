// The small string routines the screens share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace koram {

void delete_char(char c, std::string& text);
void replace_char(std::string& text, char old_char, char new_char);
int count_char(std::string_view text, char c);
// Replaces each occurrence of pattern once, left to right; a replacement
// holding the pattern is not searched again.
void replace_all(std::string& text, std::string_view pattern, std::string_view replacement);
void insert_at(std::string_view insertion, std::string& text, std::size_t position);

}  // namespace koram
