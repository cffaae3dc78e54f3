// The first line of a KOFILES.BBS entry, as the tests build them.
#pragma once

#include <string>
#include <string_view>

namespace koram::test_support {

// The name left-justified in 12 columns, the size text right-justified in 9,
// two blanks, the date, two blanks, the description; no newline.
inline std::string first_line(std::string_view name, std::string_view size, std::string_view date,
                              std::string_view description) {
  std::string line(name);
  line.resize(12, ' ');
  line.append(size.size() < 9 ? 9 - size.size() : 0, ' ');
  line += size;
  line += "  ";
  line += date;
  line += "  ";
  line += description;
  return line;
}

}  // namespace koram::test_support
