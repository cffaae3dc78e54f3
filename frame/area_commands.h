// The command loop of the file area screen: the status window at the top,
// the key summary window at the bottom, one key at a time handed to its
// command, and the save question on leaving.
//
// Status window (rows 0-3, no border, colour_stats):
//   row 0  "File area # %d", " KO-RAM 2.12 " at column 33, the free memory
//          at column 50
//   row 1  "File: %d of %d"; at column 50, after a save that took in
//          entries another program had added to the list file, how many
//   row 2  "Total bytes: %s", the date and time at column 50
//   row 3  a double line with the area's path on it
#pragma once

#include <string>

#include "dialog/report.h"
#include "frame/key_summary.h"
#include "frame/workspace.h"
#include "platform/keys.h"
#include "platform/window.h"

namespace koram {

constexpr int STATUS_ROWS = 4;

// One visit's command loop, a key at a time. Opening it opens the status
// window and draws what stays on it; the workspace's open list must be loaded
// and the list window drawn.
class AreaCommandLoop {
 public:
  AreaCommandLoop(Workspace& work, int area);
  AreaCommandLoop(const AreaCommandLoop&) = delete;
  AreaCommandLoop& operator=(const AreaCommandLoop&) = delete;

  // Brings the status window up to date before a key is read: the byte total
  // when the list changed in a way that needs it counted again, then the
  // date and time, the free memory and the entry counter.
  void refresh_status();
  // Acts on one key by the key table. False when the key leaves the area.
  bool act(Key k);
  // What a command's answer does to the loop: when the command changed the
  // list, list_changed takes value (1, or 2 when the byte total must be
  // counted again); otherwise nothing changes.
  void command_answered(bool answer, int value);

  // 0: the list equals its file; 1: changed; 2: changed, count the total
  // again before the next key.
  int list_changed() const { return list_changed_; }
  int summary_page() const { return summary_page_; }
  const std::string& total_text() const { return total_text_; }
  const std::string& search_text() const { return search_text_; }

 private:
  void header_command();
  bool leave();
  // Saves the list (Ctrl-S, or the save question on leaving) and shows what
  // the save took in from the disk. True when the list was written.
  bool save_list();
  // Loads the list again from its file, dropping the changes made here;
  // when it cannot be loaded the area is left.
  void reload();
  // Counts the byte total again and shows it.
  void show_total();

  Workspace& work_;
  int area_;
  ScreenReporter reporter_;
  Window status_;
  int list_changed_ = 0;
  // The list was let go (a load from disk failed): the loop ends.
  bool list_gone_ = false;
  int summary_page_ = 1;
  std::string total_text_;
  std::string search_text_;
};

// Runs the loop until the sysop leaves the area, then releases the open list
// and closes the status window. Answers the key that ended the loop.
Key area_commands(Workspace& work, int area);

// The whole visit of one area (index into the area table): loads its file
// list, shows it, runs the command loop until the sysop leaves, and puts the
// screen back as it was. A list that cannot be loaded has been reported and
// nothing is opened.
void enter_area(Workspace& work, int area);

}  // namespace koram
