#include "fileops/copy_to_directory.h"

#include <cstdint>

#include "config/configuration.h"
#include "dialog/copy.h"
#include "dialog/messages.h"
#include "filelist/entry_field.h"
#include "filelist/locator.h"
#include "platform/console.h"
#include "platform/dosfile.h"
#include "platform/field.h"
#include "platform/file_actions.h"
#include "platform/file_error.h"
#include "platform/keys.h"
#include "platform/list_view.h"
#include "platform/text.h"
#include "platform/window.h"
#include "screen/file_area.h"
#include "screen/name_refusal.h"

namespace koram {

namespace {

constexpr std::uint8_t FIELD_ATTR = 0x0F;

// Where one entry's file is copied from and to.
struct CopyPaths {
  std::string source;
  std::string target;
};

CopyPaths paths_for(const file_entry& entry, FileLocator& locator, const std::string& destination) {
  CopyPaths p;
  // A file found nowhere is looked for in the area's directory, where the
  // copy reports it missing.
  locator.find(entry.lines[0], p.source);
  std::string name(name_column(entry.lines[0]));
  trim_trailing_blanks(name);
  p.target = destination + name;
  return p;
}

enum class Deleted { yes, aborted, failed };

// Deletes the source of a completed move. A file another program holds open
// (its lock, as the BBS under a DOS emulator takes one) is waited for with
// the "in use" countdown, as DOS refuses to delete an open file; the lock is
// held while the name goes, so no program opens the file in between.
Deleted delete_moved_source(const std::string& path) {
  for (;;) {
    DosFile held;
    if (!held.open(path, Access::read, Share::deny_all)) {
      if (held.in_use()) {
        if (wait_in_use(path, "remove")) continue;
        return Deleted::aborted;
      }
      report_error(path, error_text(held.error()), false);
      return Deleted::failed;
    }
    int err = 0;
    if (delete_file(path, err)) return Deleted::yes;
    report_error(path, error_text(err), false);
    return Deleted::failed;
  }
}

void mark_offline(file_entry& entry) { write_entry_field(entry, SIZE_COLUMN, OFFLINE_SIZE_TEXT); }

// A run over the tagged entries: the view as it was, the highlight on the
// first entry, then down the list to each entry worked on, so that it is
// always the highlighted one. The highlight passes the entries in between as
// a walk one entry at a time would leave it, drawing at most a page.
class TaggedWalk {
 public:
  explicit TaggedWalk(OpenList& open_list) : open_list_(open_list), saved_(open_list.view) {}

  void start() {
    if (open_list_.view.selected != 0 && list_home(open_list_.view)) draw_rows(open_list_);
  }
  // Moves the highlight down to entry i. False when Esc was typed meanwhile:
  // the run stops there (any other key waiting is dropped).
  bool reach(std::int32_t i) {
    move_highlight_to(open_list_, i);
    if (!key_waiting() || read_key() != key::ESC) return true;
    draw_rows(open_list_);
    return false;
  }
  void finish() {
    open_list_.view = saved_;
    draw_rows(open_list_);
  }

 private:
  OpenList& open_list_;
  list_view saved_;
};

// Entries a run copies: tagged and not offline.
bool to_copy(const file_entry& entry) { return entry.tag == 1 && !entry_offline(entry); }

file_entry& current(OpenList& open_list) {
  return open_list.list.entries[static_cast<std::size_t>(open_list.view.selected)];
}

bool has_current(const OpenList& open_list) {
  return open_list.view.selected >= 0 && open_list.view.selected <= open_list.list.last_entry();
}

// Copies the highlighted entry's file; paths tells what was used.
bool copy_current(OpenList& open_list, const AreaTable& areas, int area, bool moving,
                  CopyPaths& paths) {
  if (!has_current(open_list)) return false;
  const std::optional<std::string> destination = ask_destination(moving, false);
  if (!destination) return false;
  if (refuse_unplain_name(current(open_list))) return false;
  FileLocator locator(areas, area);
  paths = paths_for(current(open_list), locator, *destination);
  return copy_file_with_progress(paths.source, paths.target) == CopyResult::copied;
}

}  // namespace

std::optional<std::string> ask_destination(bool moving, bool tagged) {
  // Only Alt-C has the smaller window.
  const bool small = tagged && !moving;
  std::string text;
  Key k;
  {
    Window w(small ? 10 : 9, 10, 59, small ? 4 : 6, colour_input(), colour_input(),
             Border::single_line, true);
    w.print(moving ? "\n      Move: To which drive/directory\n      [drive:][path]\n\n "
                   : "\n      Copy: To which drive/directory\n      [drive:][path]\n\n ");
    k = input_field(w, small ? 3 : 4, 1, text, std::string(DESTINATION_WIDTH, 'a'), ' ', FIELD_ATTR,
                    small ? "%copy tagged%" : "%copy file%");
    trim_trailing_blanks(text);
  }
  // An empty answer is no answer: made a directory it would be the root of
  // the current drive.
  if (k == key::ESC || text.empty()) return std::nullopt;
  end_with_backslash(text);
  return text;
}

bool copy_file_to_directory(OpenList& open_list, const AreaTable& areas, int area, bool moving) {
  CopyPaths paths;
  return copy_current(open_list, areas, area, moving, paths);
}

bool copy_tagged_to_directory(OpenList& open_list, const AreaTable& areas, int area) {
  TaggedWalk walk(open_list);
  const std::optional<std::string> destination = ask_destination(false, true);
  if (!destination) return false;
  walk.start();
  FileLocator locator(areas, area);
  for (std::int32_t i = 0; i <= open_list.list.last_entry(); ++i) {
    file_entry& entry = open_list.list.entries[static_cast<std::size_t>(i)];
    if (!to_copy(entry)) continue;
    if (!walk.reach(i)) return false;
    if (refuse_unplain_name(entry)) continue;
    const CopyPaths paths = paths_for(entry, locator, *destination);
    if (copy_file_with_progress(paths.source, paths.target) == CopyResult::copied) {
      entry.tag = 0;
      draw_current_row(open_list);
    }
  }
  walk.finish();
  return true;
}

bool move_file_offline(OpenList& open_list, const AreaTable& areas, int area) {
  if (!has_current(open_list) || entry_offline(current(open_list))) return false;
  CopyPaths paths;
  if (!copy_current(open_list, areas, area, true, paths)) return false;
  // The copy stays in the destination when the source cannot go; the entry
  // still names a file of the area.
  if (delete_moved_source(paths.source) != Deleted::yes) return false;
  mark_offline(current(open_list));
  draw_current_row(open_list);
  return true;
}

bool move_tagged_offline(OpenList& open_list, const AreaTable& areas, int area) {
  TaggedWalk walk(open_list);
  const std::optional<std::string> destination = ask_destination(true, true);
  if (!destination) return false;
  walk.start();
  FileLocator locator(areas, area);
  bool marked = false;
  for (std::int32_t i = 0; i <= open_list.list.last_entry(); ++i) {
    file_entry& entry = open_list.list.entries[static_cast<std::size_t>(i)];
    if (!to_copy(entry)) continue;
    if (!walk.reach(i)) return marked;
    if (refuse_unplain_name(entry)) continue;
    const CopyPaths paths = paths_for(entry, locator, *destination);
    // An entry is marked only when its file has left the area; one whose
    // file stays keeps its size and its tag.
    const CopyResult copy = copy_file_with_progress(paths.source, paths.target);
    if (copy == CopyResult::copied && delete_moved_source(paths.source) == Deleted::yes) {
      mark_offline(entry);
      entry.tag = 0;
      marked = true;
      draw_current_row(open_list);
    }
    // A full target disk fails the next copies alike.
    if (copy == CopyResult::write_failed) break;
  }
  walk.finish();
  return marked;
}

}  // namespace koram
