#include "file_ops/copy_to_directory.h"

#include <cstdint>

#include "config/configuration.h"
#include "dialog/copy.h"
#include "dialog/messages.h"
#include "file_list/entry_field.h"
#include "file_list/locator.h"
#include "platform/files/dos_file.h"
#include "platform/files/file_actions.h"
#include "platform/files/file_error.h"
#include "platform/files/text.h"
#include "platform/terminal/console.h"
#include "platform/terminal/field.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/list_view.h"
#include "platform/terminal/window.h"
#include "screen/file_area.h"
#include "screen/name_refusal.h"
#include "screen/tagged_walk.h"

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
  // The highlight goes straight from one entry copied to the next; offline
  // entries have no file to copy and are passed, tag and all.
  TaggedWalk walk(open_list, {.works_on = to_copy,
                              .highlight = WalkHighlight::leaps,
                              .esc_stops = true,
                              .failure_keeps_tag = true,
                              .end_view = WalkEndView::saved});
  const std::optional<std::string> destination = ask_destination(false, true);
  if (!destination) return false;
  FileLocator locator(areas, area);
  const WalkEnd end = walk.run([&](std::int32_t i) {
    const file_entry& entry = open_list.list.entries[static_cast<std::size_t>(i)];
    if (refuse_unplain_name(entry)) return WalkStep::left;
    const CopyPaths paths = paths_for(entry, locator, *destination);
    return copy_file_with_progress(paths.source, paths.target) == CopyResult::copied
               ? WalkStep::done
               : WalkStep::failed;
  });
  return end == WalkEnd::finished;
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
  // Walked as Alt-C walks; a copy that could not be written stops the run.
  TaggedWalk walk(open_list, {.works_on = to_copy,
                              .highlight = WalkHighlight::leaps,
                              .esc_stops = true,
                              .failure_keeps_tag = true,
                              .end_view = WalkEndView::saved});
  const std::optional<std::string> destination = ask_destination(true, true);
  if (!destination) return false;
  FileLocator locator(areas, area);
  bool marked = false;
  walk.run([&](std::int32_t i) {
    file_entry& entry = open_list.list.entries[static_cast<std::size_t>(i)];
    if (refuse_unplain_name(entry)) return WalkStep::left;
    const CopyPaths paths = paths_for(entry, locator, *destination);
    // An entry is marked only when its file has left the area; one whose
    // file stays keeps its size and its tag.
    const CopyResult copy = copy_file_with_progress(paths.source, paths.target);
    if (copy == CopyResult::copied && delete_moved_source(paths.source) == Deleted::yes) {
      mark_offline(entry);
      marked = true;
      return WalkStep::done;
    }
    // A full target disk fails the next copies alike.
    return copy == CopyResult::write_failed ? WalkStep::stop : WalkStep::failed;
  });
  return marked;
}

}  // namespace koram
