// The command loop of the file area screen: the status window at the top,
// the key summary window at the bottom, one key at a time handed to its
// command by the key table, and the save question on leaving.
//
// Status window (rows 0-3, no border, colour_stats):
//   row 0  "File area # %d", " KO-RAM 2.12 " at column 33, the free memory
//          at column 50
//   row 1  "File: %d of %d"; at column 50, after a save that took in
//          entries another program had added to the list file, how many
//   row 2  "Total bytes: %s", the date and time at column 50
//   row 3  a double line with the area's path on it
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>

#include "dialog/report.h"
#include "frame/key_summary.h"
#include "frame/workspace.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/window.h"

namespace koram {

constexpr int STATUS_ROWS = 4;

class AreaCommandLoop;

// The key words one command answers to: a letter in either case (the
// capital first), one key, or the ten function keys of a row.
struct KeyCodes {
  std::array<Key, 10> codes{};
  std::size_t count = 0;

  constexpr std::span<const Key> all() const { return {codes.data(), count}; }
  constexpr bool contains(Key k) const {
    for (Key code : all())
      if (code == k) return true;
    return false;
  }
};

constexpr KeyCodes one_key(Key k) { return {{k}, 1}; }
constexpr KeyCodes letter_keys(char capital) {
  return {{key::letter(capital), key::letter(static_cast<char>(capital - 'A' + 'a'))}, 2};
}
// The key of Alt with a letter: the letter's scan code alone.
constexpr KeyCodes alt_keys(char capital) {
  return one_key(static_cast<Key>(key::letter(capital) & 0xFF00));
}
// Ten keys one scan code apart from first: F1-F10 or Alt-F1 to Alt-F10.
constexpr KeyCodes ten_keys(Key first) {
  KeyCodes keys;
  for (std::size_t i = 0; i < 10; ++i) keys.codes[i] = static_cast<Key>(first + i * 0x100);
  keys.count = 10;
  return keys;
}

// Where the key summary names a command on one of its pages: the row (1 to
// 4; 0 when the page does not name it), the column, and the text shown in
// bright white, which is the command's letter when none is given.
struct SummaryText {
  int row = 0;
  int column = 0;
  const char* text = nullptr;
};

// The changed value of a command whose answer leaves list_changed as it is.
constexpr int LEAVES_CHANGED = -1;

// One row of the file area's key table.
struct AreaCommand {
  KeyCodes keys;
  // Does nothing on an empty list.
  bool needs_entries;
  // What a CD-ROM area reports instead of running the command; null when it
  // runs there as anywhere.
  const char* cdrom_refusal;
  // The value list_changed takes when the command answers true, or
  // LEAVES_CHANGED.
  int changed;
  // Carries the command out with the key pressed; true when it changed the list.
  bool (*run)(AreaCommandLoop& loop, Key k);
  // Where the key summary names it on page 1 and on page 2.
  std::array<SummaryText, 2> summary;
};

// The commands of the file area screen, one row each. The movement keys of
// the list are no commands: the list view takes them first.
std::span<const AreaCommand> area_key_table();
// The row whose keys hold k, or null.
const AreaCommand* area_command(Key k);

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
  // Acts on one key: a movement key moves in the list, any other runs its
  // command from the key table. False when the key leaves the area.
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
  // The functions the key table calls.
  struct Commands;
  friend std::span<const AreaCommand> area_key_table();

  // Makes the header and shows it; true when it was made.
  bool header_command();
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
  // The sysop left the area.
  bool left_ = false;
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
