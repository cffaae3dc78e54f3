#include "fileops/move_area.h"

#include <cerrno>
#include <string>

#include "config/configuration.h"
#include "dialog/messages.h"
#include "filelist/header.h"
#include "filelist/locator.h"
#include "fileops/copy.h"
#include "fileops/delete_remove.h"
#include "fileops/entry_field.h"
#include "platform/console.h"
#include "platform/dosfile.h"
#include "platform/file_actions.h"
#include "platform/file_error.h"
#include "platform/file_identity.h"
#include "platform/keys.h"
#include "platform/list_view.h"
#include "platform/text.h"
#include "platform/window.h"
#include "screen/area_picker.h"
#include "screen/file_area.h"

namespace koram {

namespace {

// A line of the target list is read at most this much at a time; a longer
// one passes through in pieces, never split by a newline.
constexpr std::size_t MERGE_PIECE = 4096;

// Whether two entry lines have the same name column, in any case.
bool same_name_column(std::string_view a, std::string_view b) {
  return same_ignoring_case(a.substr(0, NAME_WIDTH), b.substr(0, NAME_WIDTH));
}

// Whether the line of the target list sorts after the moving entry's first
// line, so that the entry goes before it.
bool goes_after_moving(std::string_view line, std::string_view moving, SortOrder order) {
  const int c = compare_sort_lines(line, moving, order);
  return order == SortOrder::descending_date ? c < 0 : c > 0;
}

// Moves the file to the target path: a rename on one file system, else a
// copy and the source's delete. False (reported, or answered no) when the
// file has not moved.
bool move_one_file(const std::string& source, const std::string& target) {
  FileIdentity source_id, target_id;
  int err = 0;
  const bool target_exists = file_identity(target, target_id, err);
  if (target_exists && file_identity(source, source_id, err) && source_id.same_file(target_id)) {
    // Two areas sharing a directory, or another spelling of it: a move onto
    // itself would delete the file.
    report_error(target, "Cannot move a file onto itself", false);
    return false;
  }
  if (target_exists && !ask_overwrite_file(source, target)) return false;

  // The old target is replaced in one step, never deleted ahead of the move.
  err = 0;
  if (target_exists ? rename_replacing(source, target, err) : rename_file(source, target, err))
    return true;
  if (err != EXDEV) {
    report_error(source, error_text(err), false);
    return false;
  }
  if (!copy_file_with_progress(source, target,
                               target_exists ? ExistingTarget::replace : ExistingTarget::ask))
    return false;
  if (delete_file_waiting(source, err) == DeleteResult::failed)
    report_error(source, error_text(err), false);
  return true;
}

// Opens the target area's list with no sharing, waiting while another
// program holds it. False (reported, or the wait broken off) when it could
// not be had.
bool hold_target_list(DosFile& held, const std::string& path) {
  if (open_waiting(held, path, Access::read, Share::deny_all, "save")) return true;
  if (!held.in_use()) report_error(path, error_text(held.error()), false);
  return false;
}

// Rewrites the held target list with the moving entry merged in. False
// (reported) when the list was not rewritten; it is then as it was.
bool write_target_list(DosFile& held, const std::string& path, std::string_view moving) {
  TextReader in(held);
  int err = 0;
  const bool written = replace_file_streamed(
      path,
      [&](const ContentWriter& write) {
        // Each newline goes out as CR LF, without a copy of the text.
        const ContentWriter dos_text = [&](std::string_view piece) {
          for (std::size_t at = piece.find('\n'); at != std::string_view::npos;
               at = piece.find('\n')) {
            if (!write(piece.substr(0, at)) || !write("\r\n")) return false;
            piece.remove_prefix(at + 1);
          }
          return piece.empty() || write(piece);
        };
        return merge_moved_entry(in, dos_text, moving, default_sort_order()) &&
               write(std::string_view(&CTRL_Z, 1));
      },
      err, &held);
  if (!written) {
    report_error(path, error_text(in.failed() ? in.error() : err), false);
    return false;
  }
  return true;
}

}  // namespace

bool merge_moved_entry(TextReader& in, const ContentWriter& out, std::string_view moving,
                       SortOrder order) {
  std::string entry(moving);
  if (entry.empty() || entry.back() != '\n') entry += '\n';
  const std::string_view first = std::string_view(entry).substr(0, entry.find('\n') + 1);

  MergeState state = MergeState::not_placed;
  std::string piece;
  bool line_start = true;
  bool writing = true;
  bool ok = true;
  const auto put = [&](std::string_view text) {
    if (ok) ok = out(text);
  };
  while (ok && in.gets(piece, MERGE_PIECE)) {
    if (line_start) {
      const bool continuation = piece[0] == LINE_BREAK_MARK;
      const bool entry_line = !continuation && is_entry_line(piece);
      const bool same_name = entry_line && same_name_column(piece, first);
      if (state == MergeState::not_placed && entry_line) {
        if (same_name) {
          put(entry);
          state = MergeState::skipping;
          writing = false;
        } else {
          if (goes_after_moving(piece, first, order)) {
            put(entry);
            state = MergeState::placed;
          }
          writing = true;
        }
      } else {
        if (state == MergeState::skipping && !continuation) state = MergeState::placed;
        if (same_name) state = MergeState::skipping;
        writing = state != MergeState::skipping;
      }
    }
    if (writing) put(piece);
    line_start = piece.back() == '\n';
  }
  if (!ok || in.failed()) return false;
  if (!line_start && writing) put("\n");
  if (state == MergeState::not_placed) put(entry);
  return ok;
}

int choose_target_area(AreaTable& areas, int area, bool tagged) {
  int target;
  {
    const std::uint8_t attr = tagged ? colour_status() : colour_input();
    Window w(20, 0, 78, 2, attr, attr, Border::single_line);
    w.put(0, 36, "MOVE:");
    w.put(1, 30, "To which file area?");
    target = pick_area(areas, false);
  }
  if (target < 0) return -1;
  FileIdentity here, there;
  int err = 0;
  if (target == area ||
      (file_identity(areas.at(area).list_file, here, err) &&
       file_identity(areas.at(target).list_file, there, err) && here.same_file(there))) {
    // Another area with the same list file is the same list.
    report_error("Cannot move to same file area", "", false);
    return -1;
  }
  if (areas.at(target).kind == AREA_CDROM) {
    report_error("Cannot Move files onto CD-ROM", "", false);
    return -1;
  }
  if (!file_exists(areas.at(target).list_file) && !create_file_list(areas, target, 0, "", false))
    return -1;
  return target;
}

bool move_entry_to_area(OpenList& open_list, const AreaTable& areas, int source, int target) {
  FileList& list = open_list.list;
  const std::int32_t index = open_list.view.selected;
  if (index < 0 || index > list.last_entry()) return false;
  file_entry& entry = list.entries[static_cast<std::size_t>(index)];

  // The target list is held from before the file moves until it holds the
  // entry, so a list that cannot be had moves nothing.
  const std::string list_path(areas.at(target).list_file);
  DosFile held;
  if (!hold_target_list(held, list_path)) return false;
  if (!entry_offline(entry)) {
    std::string name(name_column(entry.lines[0]));
    trim_trailing_blanks(name);
    upper_case(name);
    const std::string target_file = std::string(areas.at(target).path) + name;
    std::string source_file;
    locate_file(open_list, areas, source, source_file);
    if (!move_one_file(source_file, target_file)) return false;
    entry.tag = 0;
  }
  // The entry leaves this list only once the target list holds it.
  if (!write_target_list(held, list_path, entry.lines.text())) return true;
  held.close();
  delete_or_remove_file(open_list, areas, source, mode_moved);
  draw_rows(open_list);
  return true;
}

bool move_file_to_area(OpenList& open_list, AreaTable& areas, int area) {
  const int target = choose_target_area(areas, area, false);
  if (target < 0) return false;
  return move_entry_to_area(open_list, areas, area, target);
}

bool move_tagged_to_area(OpenList& open_list, AreaTable& areas, int area) {
  FileList& list = open_list.list;
  list_view& v = open_list.view;
  const list_view saved = v;
  const int target = choose_target_area(areas, area, true);
  if (target < 0) return false;
  if (v.selected != 0 && list_home(v)) draw_rows(open_list);

  bool moved = false;
  while (list.last_entry() >= 0) {
    if (key_waiting() && read_key() == key::ESC) {
      draw_rows(open_list);
      return moved;
    }
    const std::int32_t entries_before = list.last_entry();
    const bool is_last = v.selected == entries_before;
    if (list.entries[static_cast<std::size_t>(v.selected)].tag == 1) {
      copy_write_failed = false;
      if (move_entry_to_area(open_list, areas, area, target)) {
        moved = true;
        draw_rows(open_list);
        // The entry that slid into its place is next; one that stayed (its
        // list could not be written) is not tried again.
        if (list.last_entry() < entries_before) {
          if (is_last) break;
          continue;
        }
      } else if (copy_write_failed) {
        // The target disk is full or refuses writing: the next copies would
        // fail the same way.
        break;
      }
    }
    if (is_last) break;
    move_highlight(open_list, Direction::down);
  }
  restore_list_view(open_list, saved);
  draw_rows(open_list);
  return moved;
}

}  // namespace koram
