#include "file_ops/rename.h"

#include <cerrno>
#include <cstdint>
#include <string>

#include "config/configuration.h"
#include "dialog/messages.h"
#include "file_list/entry_field.h"
#include "file_list/locator.h"
#include "platform/files/dos_file.h"
#include "platform/files/file_actions.h"
#include "platform/files/file_error.h"
#include "platform/files/text.h"
#include "platform/terminal/field.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/window.h"
#include "screen/file_area.h"
#include "screen/name_refusal.h"

namespace koram {

namespace {

constexpr std::uint8_t FIELD_ATTR = 0x0F;

// Renames, waiting while another program holds the file open (its lock, as
// DOS refuses to rename an open file). The lock is held while the name
// changes. A new name that is taken is said to be so.
bool rename_waiting(const std::string& old_path, const std::string& new_path) {
  for (;;) {
    DosFile held;
    if (!held.open(old_path, Access::read, Share::deny_all)) {
      if (held.in_use()) {
        if (wait_in_use(old_path, "rename")) continue;
        return false;
      }
      report_error(old_path, error_text(held.error()), false);
      return false;
    }
    int err = 0;
    if (rename_file(old_path, new_path, err)) return true;
    // A name that is taken comes back as EACCES, as on DOS; so does a
    // directory the sysop may not write to.
    if (err == EACCES && (file_exists(new_path) || directory_exists(new_path))) {
      report_error(new_path, error_text(EEXIST), false);
    } else {
      report_error(old_path, error_text(err), false);
    }
    return false;
  }
}

}  // namespace

bool rename_file(OpenList& open_list, const AreaTable& areas, int area) {
  const std::int32_t selected = open_list.view.selected;
  if (open_list.list.last_entry() < 0 || selected < 0 || selected > open_list.list.last_entry())
    return false;
  if (areas.at(area).kind == AREA_CDROM) {
    report_error("Cannot rename file on CD-ROM", "", false);
    return false;
  }
  file_entry& entry = open_list.list.entries[static_cast<std::size_t>(selected)];
  std::string old_name(name_column(entry.lines[0]));
  old_name.resize(NAME_WIDTH, ' ');

  std::string new_name = old_name;
  Key k;
  {
    Window w(8, 15, 25, 4, colour_input(), colour_input(), Border::single_line, true);
    w.put(1, 1, "Enter new filename");
    k = input_field(w, 2, 1, new_name, std::string(NAME_WIDTH, 'u'), ' ', FIELD_ATTR,
                    "%rename file%");
    trim_trailing_blanks(new_name);
  }
  if (k == key::ESC) return false;
  trim_trailing_blanks(old_name);
  if (same_ignoring_case(new_name, old_name)) return false;
  // The letters kept from the old name keep their case in the field; the
  // file and the entry both get the name in capitals.
  upper_case(new_name);
  if (!plain_file_name(new_name)) {
    report_error("\"" + new_name + "\" is not a file name",
                 "1 to 12 characters, no blanks, none of \\ / : * ?", false);
    return false;
  }

  if (refuse_unplain_name(entry)) return false;
  std::string old_path;
  if (!locate_file(open_list, areas, area, old_path)) {
    report_error(old_path, error_text(ENOENT), false);
    return false;
  }
  const std::string new_path = old_path.substr(0, old_path.find_last_of('\\') + 1) + new_name;
  if (!rename_waiting(old_path, new_path)) return false;

  std::string column = new_name;
  column.resize(NAME_WIDTH, ' ');
  write_entry_field(entry, NAME_COLUMN, column);
  draw_current_row(open_list);
  return true;
}

}  // namespace koram
