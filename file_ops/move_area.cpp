#include "file_ops/move_area.h"

#include <cerrno>
#include <string>
#include <unordered_set>

#include "config/configuration.h"
#include "dialog/copy.h"
#include "dialog/delete_waiting.h"
#include "dialog/messages.h"
#include "file_list/entry_field.h"
#include "file_list/list_reader.h"
#include "file_list/locator.h"
#include "file_ops/delete_remove.h"
#include "platform/files/dos_file.h"
#include "platform/files/file_actions.h"
#include "platform/files/file_error.h"
#include "platform/files/file_identity.h"
#include "platform/files/text.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/list_view.h"
#include "platform/terminal/window.h"
#include "screen/area_picker.h"
#include "screen/file_area.h"
#include "screen/list_questions.h"
#include "screen/name_refusal.h"
#include "screen/tagged_walk.h"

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

// What becomes of the target file: there is none, it is replaced (the
// sysop said so), or the move ends here (answered no, or it is the source
// itself).
enum class TargetFile { free, replace, refused };

// Looks at the target file before anything is held: a file of that name is
// replaced only when the sysop answers y.
TargetFile ask_about_target(const std::string& source, const std::string& target) {
  FileIdentity source_id, target_id;
  int err = 0;
  if (!file_identity(target, target_id, err)) return TargetFile::free;
  if (file_identity(source, source_id, err) && source_id.same_file(target_id)) {
    // Two areas sharing a directory, or another spelling of it: a move onto
    // itself would delete the file.
    report_error(target, "Cannot move a file onto itself", false);
    return TargetFile::refused;
  }
  return ask_overwrite_file(source, target) ? TargetFile::replace : TargetFile::refused;
}

// How the file went to the target: renamed on one file system, or copied to
// another, its source still in place until the target list holds the entry.
enum class FileMove { none, failed, write_failed, renamed, copied };

// Moves the file to the target path. The source is held with no sharing
// first, waiting while another program has it open, as a rename waits. A
// rename on one file system; else a copy, complete and flushed before it
// takes the target's name. failed (reported, or answered no) when the file
// has not moved; write_failed when that is because the target could not be
// written.
FileMove move_one_file(const std::string& source, const std::string& target, bool replace) {
  {
    DosFile held;
    if (!open_waiting(held, source, Access::read, Share::deny_all, "rename")) {
      // An in_use() here is a wait the sysop broke off.
      if (!held.in_use()) report_error(source, error_text(held.error()), false);
      return FileMove::failed;
    }
    int err = 0;
    if (replace ? rename_replacing(source, target, err) : rename_file(source, target, err))
      return FileMove::renamed;
    if (err != EXDEV) {
      report_error(source, error_text(err), false);
      return FileMove::failed;
    }
  }
  // The hold goes before the copy opens the source for reading.
  switch (copy_file_with_progress(source, target,
                                  replace ? ExistingTarget::replace : ExistingTarget::ask)) {
    case CopyResult::copied:
      return FileMove::copied;
    case CopyResult::write_failed:
      return FileMove::write_failed;
    case CopyResult::not_copied:
      break;
  }
  return FileMove::failed;
}

// Takes a moved file back: renamed back, or its copy deleted. False
// (reported) when it stays in the target directory.
bool undo_file_move(FileMove how, const std::string& source, const std::string& target) {
  int err = 0;
  if (how == FileMove::renamed && !rename_file(target, source, err)) {
    report_error(target, error_text(err), false);
    return false;
  }
  if (how == FileMove::copied && delete_file_waiting(target, err) != DeleteResult::deleted) {
    if (err != 0) report_error(target, error_text(err), false);
    return false;
  }
  return true;
}

// Opens the target area's list with no sharing, for reading and writing,
// waiting while another program holds it (for at most attempts tries, 0 for
// as long as it takes). False when it could not be had: err is then the
// open's error, or 0 when the wait was broken off or the tries ran out.
bool hold_target_list(DosFile& held, const std::string& path, int& err, int attempts = 0) {
  if (open_waiting(held, path, Access::read_write, Share::deny_all, "save", attempts)) return true;
  err = held.in_use() ? 0 : held.error();
  return false;
}

// Whether the target list can take an entry: under its lock it can be
// written and a temporary file can be made beside it. The lock goes again
// at once, so the BBS is not kept from the list while the file moves. False
// (reported unless the wait was broken off) when not.
bool target_list_usable(const std::string& path) {
  int err = 0;
  {
    DosFile held;
    if (hold_target_list(held, path, err) && replacement_possible(path, held, err)) return true;
  }
  if (err != 0) report_error(path, error_text(err), false);
  return false;
}

}  // namespace

bool merge_into_target_list(const std::string& path, std::string_view moving, int& err,
                            int attempts) {
  DosFile held;
  if (!hold_target_list(held, path, err, attempts)) return false;
  TextReader in(held);
  std::vector<std::pair<std::string, std::string>> left_out;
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
        return merge_moved_entry(in, dos_text, moving, default_sort_order(), &left_out) &&
               write(std::string_view(&CTRL_Z, 1));
      },
      err, &held);
  if (!written && in.failed()) err = in.error();
  if (written) log_left_out(path, left_out);
  return written;
}

namespace {

// How the move of one entry ended.
enum class MoveOutcome {
  // Its file and the target list hold it, and it has left this list.
  moved,
  // Nothing changed; the entry keeps its place and its tag.
  kept,
  // As kept, because the target directory refuses writing (a full disk):
  // the next files would fail alike.
  kept_target_unwritable,
  // The target list could not be had or written; the file is back where it
  // was. No other entry can go to that list either.
  list_failed,
  // As list_failed, but the file could not be taken back: it lies in the
  // target directory while its entry stays here.
  stranded,
};

MoveOutcome move_entry(OpenList& open_list, const AreaTable& areas, int source, int target) {
  FileList& list = open_list.list;
  const std::int32_t index = open_list.view.selected;
  if (index < 0 || index > list.last_entry()) return MoveOutcome::kept;
  file_entry& entry = list.entries[static_cast<std::size_t>(index)];
  const std::string list_path(areas.at(target).list_file);
  const bool offline = entry_offline(entry);

  // Every question is asked before the target list is held.
  std::string source_file, target_file;
  bool replace = false;
  if (!offline) {
    if (refuse_unplain_name(entry)) return MoveOutcome::kept;
    if (!locate_file(open_list, areas, source, source_file)) {
      report_error(source_file, error_text(ENOENT), false);
      return MoveOutcome::kept;
    }
    std::string name(name_column(entry.lines[0]));
    trim_trailing_blanks(name);
    upper_case(name);
    target_file = std::string(areas.at(target).path) + name;
    const TargetFile existing = ask_about_target(source_file, target_file);
    if (existing == TargetFile::refused) return MoveOutcome::kept;
    replace = existing == TargetFile::replace;
  }

  // A list that cannot take the entry is found out before the file moves.
  if (!target_list_usable(list_path)) return MoveOutcome::list_failed;
  FileMove how = FileMove::none;
  if (!offline) {
    how = move_one_file(source_file, target_file, replace);
    if (how == FileMove::failed) return MoveOutcome::kept;
    if (how == FileMove::write_failed) return MoveOutcome::kept_target_unwritable;
  }
  int err = 0;
  if (!merge_into_target_list(list_path, entry.lines.text(), err)) {
    if (err != 0) report_error(list_path, error_text(err), false);
    return undo_file_move(how, source_file, target_file) ? MoveOutcome::list_failed
                                                         : MoveOutcome::stranded;
  }
  // Both the file and the list are in place: now the source of a copy goes,
  // and the entry leaves this list.
  if (how == FileMove::copied && delete_file_waiting(source_file, err) == DeleteResult::failed)
    report_error(source_file, error_text(err), false);
  delete_or_remove_file(open_list, areas, source, mode_moved);
  draw_rows(open_list);
  return MoveOutcome::moved;
}

}  // namespace

bool merge_moved_entry(TextReader& in, const ContentWriter& out, std::string_view moving,
                       SortOrder order,
                       std::vector<std::pair<std::string, std::string>>* left_out) {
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
  // The names the new list holds, for the entries behind the Ctrl-Z.
  std::unordered_set<std::string> names{listed_name_key(first)};
  while (ok && in.gets(piece, MERGE_PIECE)) {
    if (line_start) {
      const bool continuation = piece[0] == LINE_BREAK_MARK;
      const bool entry_line = !continuation && is_entry_line(piece);
      const bool same_name = entry_line && same_name_column(piece, first);
      if (entry_line) names.insert(listed_name_key(piece));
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
  // Uploads the BBS appended behind the list's Ctrl-Z follow, as a load of
  // the list reads them.
  std::string behind;
  if (!in.rest_behind_end(behind)) return false;
  if (!behind.empty()) {
    std::vector<std::pair<std::string, std::string>> dropped;
    put(entries_behind_end(
        behind, [&](const std::string& name) { return names.insert(name).second; }, dropped));
    if (left_out != nullptr) left_out->insert(left_out->end(), dropped.begin(), dropped.end());
  }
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
  ScreenReporter reporter;
  if (!file_exists(areas.at(target).list_file) && !create_file_list(areas, target, 0, "", reporter))
    return -1;
  return target;
}

bool move_entry_to_area(OpenList& open_list, const AreaTable& areas, int source, int target) {
  const MoveOutcome outcome = move_entry(open_list, areas, source, target);
  return outcome == MoveOutcome::moved || outcome == MoveOutcome::stranded;
}

bool move_file_to_area(OpenList& open_list, AreaTable& areas, int area) {
  const int target = choose_target_area(areas, area, false);
  if (target < 0) return false;
  return move_entry_to_area(open_list, areas, area, target);
}

bool move_tagged_to_area(OpenList& open_list, AreaTable& areas, int area) {
  // Moved entries leave the list, so the view is put back as
  // restore_list_view does.
  TaggedWalk walk(open_list, {.works_on = is_tagged,
                              .highlight = WalkHighlight::steps,
                              .esc_stops = true,
                              .failure_keeps_tag = true,
                              .end_view = WalkEndView::restored});
  const int target = choose_target_area(areas, area, true);
  if (target < 0) return false;
  bool moved = false;
  walk.run([&](std::int32_t) {
    const MoveOutcome outcome = move_entry(open_list, areas, area, target);
    if (outcome == MoveOutcome::moved) {
      moved = true;
      return WalkStep::removed;
    }
    if (outcome == MoveOutcome::kept) return WalkStep::failed;
    // A target list that cannot take an entry takes none of the rest; a
    // target disk that is full or refuses writing fails the next copies.
    if (outcome == MoveOutcome::stranded) moved = true;
    return WalkStep::stop;
  });
  return moved;
}

}  // namespace koram
