// One run down the open list over the entries a command works on, most often
// the tagged ones. The view is remembered, the highlight goes to the first
// entry and then down the list so that the entry worked on is always the
// highlighted one, a waiting Esc stops the run between entries, an entry
// dealt with loses its tag, and at the end the view is put back and the rows
// are drawn again.
//
// The commands that run over tagged entries differ in a few ways, which each
// of them states as the options below; the body given to run() says what
// became of each entry it worked on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "file_list/file_list.h"
#include "platform/terminal/list_view.h"

namespace koram {

// The entries of a run most commands work on.
inline bool is_tagged(const file_entry& entry) { return entry.tag == 1; }
// Every entry of the list, tagged or not.
inline bool every_entry(const file_entry&) { return true; }

// How the highlight goes down the list.
enum class WalkHighlight {
  // One entry at a time over every entry (move_highlight). The entry worked
  // on is the highlighted one, which an entry taken out of the list can move.
  steps,
  // Straight to the next entry worked on (move_highlight_to): the window is
  // left as steps would leave it, but the entries passed are not stopped at.
  leaps,
  // Not at all: each entry is worked on where it is and the view is never
  // touched.
  stays,
};

// The view a run leaves when it went to the end of the list.
enum class WalkEndView {
  // The view remembered, exactly: no entry left the list.
  saved,
  // restore_list_view from the view remembered: entries may have left it.
  restored,
};

struct TaggedWalkOptions {
  // Which entries the body is called for; the others are only passed.
  bool (*works_on)(const file_entry&) = is_tagged;
  WalkHighlight highlight = WalkHighlight::steps;
  // A waiting Esc ends the run (the view stays where it got to, the rows are
  // drawn again). It is looked for each time the highlight comes to an entry
  // (with the highlight staying, each time an entry comes up), before that
  // entry is worked on; any other key waiting is dropped.
  bool esc_stops = true;
  // An entry the body failed on keeps its tag; when false it loses it as an
  // entry done does.
  bool failure_keeps_tag = true;
  WalkEndView end_view = WalkEndView::saved;
};

// What became of one entry the body worked on.
enum class WalkStep {
  // Dealt with: the entry loses its tag and its row is drawn again; on to the
  // next entry.
  done,
  // Not done: the tag stays (see failure_keeps_tag); on to the next entry.
  failed,
  // Passed over as it is, tag and all; on to the next entry.
  left,
  // Changed, tag and all, in a way that has the rows drawn again once the
  // highlight has stepped on to the next entry (at the last entry, or when
  // the highlight does not step, at once).
  changed,
  // Taken out of the list, the rows drawn by the body: the entry that
  // the highlight is on now is next, unless the one taken out was the last.
  removed,
  // The run ends here as if it had reached the end of the list.
  stop,
  // The run ends here as Esc ends it: the view stays, the rows are drawn.
  break_off,
  // The run ends here and nothing more is drawn or put back: the body has
  // drawn what it changed.
  halt,
};

// How a run ended: through the list (or a stop), or broken off (Esc, a
// break_off or a halt).
enum class WalkEnd { finished, broken_off };

class TaggedWalk {
 public:
  // Remembers the view as it is now: a command makes the walk before it asks
  // its question.
  TaggedWalk(OpenList& open_list, const TaggedWalkOptions& options);

  // Works through the list: body(i) for each entry i the options work on,
  // entry i being the highlighted one unless the highlight stays.
  WalkEnd run(const std::function<WalkStep(std::int32_t)>& body);

 private:
  WalkEnd run_stepping(const std::function<WalkStep(std::int32_t)>& body);
  WalkEnd run_by_index(const std::function<WalkStep(std::int32_t)>& body);
  bool esc_typed();
  void untag(std::int32_t i);
  // What both walks do alike after the body answered for entry i: null to go
  // on, or how the run ends. changed and removed are each walk's own.
  std::optional<WalkEnd> settle(WalkStep step, std::int32_t i);
  WalkEnd finish();

  OpenList& open_list_;
  TaggedWalkOptions options_;
  list_view saved_;
};

}  // namespace koram
