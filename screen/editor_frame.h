// What the two configuration editors share: their full-screen window and the
// question that keeps or drops the changes when they are left.
#pragma once

#include <cstdint>

#include "platform/terminal/screen.h"
#include "platform/terminal/window.h"

namespace koram {

// The editors' window: bordered, no shadow, at row 0, column 0, 78 x 23
// inside, in attr, with "[ ESC to exit ]" on the top border and
// "[ Alt-H=Help ]" on the bottom one in the general hilite on attr. The
// cursor is hidden while it is open (input fields show it while they run).
class EditorWindow {
 public:
  explicit EditorWindow(std::uint8_t attr);
  EditorWindow(const EditorWindow&) = delete;
  EditorWindow& operator=(const EditorWindow&) = delete;

  Window& window() { return window_; }

 private:
  Window window_;
  CursorKeeper cursor_;
};

// "Do you wish to save changes? [Y/n]" in its window; true unless the answer
// is Esc, N or n.
bool ask_save_changes();

// Writes KORAM.DAT from the record; a failure is shown as "Error saving
// KORAM.DAT" with the system's message. True when the file was written.
bool save_changes();

}  // namespace koram
