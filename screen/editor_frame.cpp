/*
 * Builds the framed window of the configuration editors and does the two steps of leaving one:
 * asking whether to keep the changes, and saving them.
 */
#include "screen/editor_frame.h"

#include "config/configuration.h"
#include "dialog/messages.h"
#include "platform/files/file_error.h"
#include "platform/terminal/screen.h"

namespace koram {

EditorWindow::EditorWindow(std::uint8_t attr)
    : window_(0, 0, 78, 23, attr, attr, Border::single_line, false), cursor_(true) {
  const std::uint8_t title = colour_hilite_on(attr);
  window_.title_top("[ ESC to exit ]", Align::left, title);
  window_.title_bottom("[ Alt-H=Help ]", Align::left, title);
}

bool ask_save_changes() {
  return ask_yes_no(10, 17, 45, "Do you wish to save changes? [Y/n]", true);
}

bool save_changes() {
  // Filled in by a save that fails; error_text turns it into the message shown.
  int err = 0;
  if (save_configuration(err)) return true;
  report_error("Error saving KORAM.DAT", error_text(err), false);
  return false;
}

}  // namespace koram
