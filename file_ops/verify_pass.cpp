#include "file_ops/verify_pass.h"

#include "file_list/locator.h"
#include "file_list/verify.h"
#include "file_ops/delete_remove.h"
#include "platform/terminal/list_view.h"
#include "screen/file_area.h"
#include "screen/tagged_walk.h"

namespace koram {

bool verify_sizes_on_screen(OpenList& open_list, const AreaTable& areas, int area) {
  FileList& list = open_list.list;
  if (list.last_entry() < 0) return false;
  // Every entry is checked, tagged or not, and no tag changes; the
  // not-found question takes Esc itself, and entries it removes leave the
  // view to be put back as restore_list_view does.
  TaggedWalk walk(open_list, {.works_on = every_entry,
                              .highlight = WalkHighlight::steps,
                              .esc_stops = false,
                              .failure_keeps_tag = true,
                              .end_view = WalkEndView::restored});
  FileLocator locator(areas, area);
  bool changed = false;
  walk.run([&](std::int32_t i) {
    bool missing = false;
    if (verify_entry(list.entries[static_cast<std::size_t>(i)], locator, &missing)) {
      changed = true;
      draw_rows(open_list);
    }
    if (!missing) return WalkStep::left;
    const int entries_before = list.last_entry();
    const int answer = delete_or_remove_file(open_list, areas, area, mode_not_found);
    // Esc ends the pass, and the view is put back all the same.
    if (answer < 0) return WalkStep::stop;
    if (answer == 0) return WalkStep::left;
    changed = true;
    if (list.last_entry() < entries_before) {
      // Removed: the entry that took its place is checked next.
      draw_rows(open_list);
      return WalkStep::removed;
    }
    // Marked offline.
    return WalkStep::changed;
  });
  return changed;
}

}  // namespace koram
