/*
 * Drives a caller's body down the open list and turns each answer into an untagged entry, a redraw
 * or an end. One loop follows the highlight, the other a plain index; both handle a removed entry
 * themselves and leave the answers they treat alike to settle. The view copied at construction is
 * put back by finish alone, so a run broken off keeps the view it reached.
 */
#include "screen/tagged_walk.h"

#include "platform/terminal/console.h"
#include "platform/terminal/keys.h"
#include "screen/file_area.h"

namespace koram {

TaggedWalk::TaggedWalk(OpenList& open_list, const TaggedWalkOptions& options)
    : open_list_(open_list), options_(options), saved_(open_list.view) {}

WalkEnd TaggedWalk::run(const std::function<WalkStep(std::int32_t)>& body) {
  if (options_.highlight != WalkHighlight::stays && open_list_.view.selected != 0 &&
      list_home(open_list_.view))
    draw_rows(open_list_);
  return options_.highlight == WalkHighlight::steps ? run_stepping(body) : run_by_index(body);
}

WalkEnd TaggedWalk::run_stepping(const std::function<WalkStep(std::int32_t)>& body) {
  FileList& list = open_list_.list;
  while (list.last_entry() >= 0) {
    if (esc_typed()) return WalkEnd::broken_off;
    // Taking an entry out can move the highlight up, so the entry worked on
    // is always the highlighted one, never a count kept apart.
    const std::int32_t i = open_list_.view.selected;
    // Taken before the body runs, since a removal shrinks the list: with the last entry, 4,
    // removed, the highlight could move up to 3, already passed, and 3 would be visited again.
    const bool is_last = i == list.last_entry();
    if (options_.works_on(list.entries[static_cast<std::size_t>(i)])) {
      const WalkStep step = body(i);
      if (step == WalkStep::changed) {
        if (is_last) {
          draw_rows(open_list_);
          return finish();
        }
        move_highlight(open_list_, Direction::down);
        draw_rows(open_list_);
        continue;
      }
      if (step == WalkStep::removed) {
        if (is_last) return finish();
        continue;
      }
      if (const std::optional<WalkEnd> end = settle(step, i)) return *end;
    }
    if (is_last) break;
    move_highlight(open_list_, Direction::down);
  }
  return finish();
}

WalkEnd TaggedWalk::run_by_index(const std::function<WalkStep(std::int32_t)>& body) {
  FileList& list = open_list_.list;
  std::int32_t i = 0;
  while (i <= list.last_entry()) {
    if (!options_.works_on(list.entries[static_cast<std::size_t>(i)])) {
      ++i;
      continue;
    }
    // Moved before Esc is looked for, so a run broken off here leaves the highlight on the entry
    // that was next.
    if (options_.highlight == WalkHighlight::leaps) move_highlight_to(open_list_, i);
    if (esc_typed()) return WalkEnd::broken_off;
    const bool is_last = i == list.last_entry();
    const WalkStep step = body(i);
    if (step == WalkStep::removed) {
      if (is_last) return finish();
      // The index stays: with entry 2 removed, the old entry 3 now sits at 2 and would be skipped
      // by a step.
      continue;
    }
    if (step == WalkStep::changed) draw_rows(open_list_);
    if (const std::optional<WalkEnd> end = settle(step, i)) return *end;
    ++i;
  }
  return finish();
}

std::optional<WalkEnd> TaggedWalk::settle(WalkStep step, std::int32_t i) {
  switch (step) {
    case WalkStep::done:
      untag(i);
      break;
    case WalkStep::failed:
      if (!options_.failure_keeps_tag) untag(i);
      break;
    case WalkStep::left:
    case WalkStep::changed:
    case WalkStep::removed:
      break;
    case WalkStep::stop:
      return finish();
    case WalkStep::break_off:
      draw_rows(open_list_);
      return WalkEnd::broken_off;
    case WalkStep::halt:
      return WalkEnd::broken_off;
  }
  return std::nullopt;
}

bool TaggedWalk::esc_typed() {
  // read_key is reached only when a key is waiting, so the walk does not pause for input between
  // entries.
  if (!options_.esc_stops || !key_waiting() || read_key() != key::ESC) return false;
  draw_rows(open_list_);
  return true;
}

void TaggedWalk::untag(std::int32_t i) {
  open_list_.list.entries[static_cast<std::size_t>(i)].tag = 0;
  if (options_.highlight != WalkHighlight::stays) draw_current_row(open_list_);
}

WalkEnd TaggedWalk::finish() {
  if (options_.highlight != WalkHighlight::stays) {
    if (options_.end_view == WalkEndView::restored)
      restore_list_view(open_list_, saved_);
    else
      open_list_.view = saved_;
  }
  // With the highlight staying, untag draws nothing, so this is where the walk itself shows the
  // cleared tags.
  draw_rows(open_list_);
  return WalkEnd::finished;
}

}  // namespace koram
