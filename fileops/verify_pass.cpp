/*
 * Checks the open list from its first entry down with verify_entry, redrawing when an entry
 * changes, and passes one whose file is missing to delete_or_remove_file. A negative answer ends
 * the pass, 0 steps on, and after any other answer the list's length tells a removal from an entry
 * marked offline. The view from before the pass is put back at the end.
 */
#include "fileops/verify_pass.h"

#include "filelist/locator.h"
#include "filelist/verify.h"
#include "fileops/delete_remove.h"
#include "platform/list_view.h"
#include "screen/file_area.h"

namespace koram {

bool verify_sizes_on_screen(OpenList& open_list, const AreaTable& areas, int area) {
  FileList& list = open_list.list;
  list_view& v = open_list.view;
  if (list.last_entry() < 0) return false;
  const list_view saved = v;
  if (v.selected != 0 && list_home(v)) draw_rows(open_list);

  FileLocator locator(areas, area);
  bool changed = false;
  while (list.last_entry() >= 0) {
    bool missing = false;
    if (verify_entry(list.entries[static_cast<std::size_t>(v.selected)], locator, &missing)) {
      changed = true;
      draw_rows(open_list);
    }
    // Taken before a removal can shorten the list: with entry 4 of 0 to 4 selected, a removal
    // leaves last_entry() at 3, and the pass must still end here.
    const bool is_last = v.selected == list.last_entry();
    if (!missing) {
      if (is_last) break;
      move_highlight(open_list, Direction::down);
      continue;
    }
    const int entries_before = list.last_entry();
    const int answer = delete_or_remove_file(open_list, areas, area, mode_not_found);
    if (answer < 0) break;
    if (answer == 0) {
      if (is_last) break;
      move_highlight(open_list, Direction::down);
      continue;
    }
    changed = true;
    if (list.last_entry() < entries_before) {
      // Removed: the entry that took its place is checked next.
      draw_rows(open_list);
      if (is_last) break;
      continue;
    }
    // Marked offline.
    if (is_last) {
      draw_rows(open_list);
      break;
    }
    move_highlight(open_list, Direction::down);
    draw_rows(open_list);
  }
  restore_list_view(open_list, saved);
  draw_rows(open_list);
  return changed;
}

}  // namespace koram
