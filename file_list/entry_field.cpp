/*
 * Reads and writes fixed columns of an entry's first line and checks file names.
 */
#include "file_list/entry_field.h"

#include <string>

#include "platform/files/text.h"

namespace koram {

bool entry_offline(const file_entry& entry) {
  if (entry.lines.empty()) return false;
  return same_ignoring_case(column_text(entry.lines[0], SIZE_COLUMN, OFFLINE_SIZE_TEXT.size()),
                            OFFLINE_SIZE_TEXT);
}

void write_entry_field(file_entry& entry, std::size_t column, std::string_view field) {
  // A field that fits is written here; the rest lengthens the line.
  if (write_column(entry, column, field)) return;
  std::string first(entry.lines.empty() ? std::string_view("\n") : entry.lines[0]);
  const bool newline = !first.empty() && first.back() == '\n';
  if (newline) first.pop_back();
  if (first.size() < column + field.size()) first.resize(column + field.size(), ' ');
  first.replace(column, field.size(), field);
  // The newline was set aside while filling: nine characters at column 12 of "A.ZIP\n" give 21
  // characters, then the newline.
  if (newline || entry.lines.size() > 1) first.push_back('\n');
  entry.lines.set(0, first);
}

bool plain_file_name(std::string_view name) {
  return !name.empty() && name.size() <= NAME_WIDTH &&
         name.find_first_of(" \\/:*?") == std::string_view::npos;
}

}  // namespace koram
