/*
 * Judges an entry by the name column of its first line, and an entry without lines passes as not
 * refused.
 */
#include "screen/name_refusal.h"

#include <string>

#include "dialog/messages.h"
#include "file_list/locator.h"
#include "platform/files/text.h"

namespace koram {

bool refuse_unplain_name(const file_entry& entry) {
  if (entry.lines.empty()) return false;
  std::string name(name_column(entry.lines[0]));
  if (plain_name(name)) return false;
  // Trimmed for the message only, after the check.
  trim_trailing_blanks(name);
  report_error(std::string(NOT_PLAIN_NAME) + name, "", false);
  return true;
}

}  // namespace koram
