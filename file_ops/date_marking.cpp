/*
 * Writes today's date or a file's date into the date column of list entries. Both commands ask
 * once and hand the key unchecked to mark_date, which alone decides what it means. The tagged run
 * uses one answer and one locator for all its entries.
 */
#include "file_ops/date_marking.h"

#include <ctime>
#include <string>

#include "config/configuration.h"
#include "file_list/entry_field.h"
#include "platform/files/find_file.h"
#include "platform/machine/clock.h"
#include "platform/terminal/console.h"
#include "platform/terminal/window.h"
#include "screen/file_area.h"
#include "screen/tagged_walk.h"

namespace koram {

Key ask_date_kind() {
  Window w(10, 22, 41, 3, colour_status(), colour_status(), Border::single_line, true);
  w.put(1, 1, "Mark with <T>oday's date or <F>ile date");
  return read_key();
}

bool mark_date(OpenList& open_list, FileLocator& locator, Key answer, std::int32_t entry) {
  // The highlight is passed in as it stands, so an index outside the list must be refused before
  // it is used.
  if (entry < 0 || entry > open_list.list.last_entry()) return false;
  file_entry& e = open_list.list.entries[static_cast<std::size_t>(entry)];
  std::string text;
  if (key::is_letter(answer, 'T')) {
    text = date_text(local_now());
  } else if (key::is_letter(answer, 'F')) {
    std::string path;
    if (!locator.find(e.lines[0], path)) return false;
    FindFile find;
    if (!find.first(path)) return false;
    std::tm t{};
    const std::time_t mtime = find.data().mtime;
    // Local time, as for today's date: a file changed on 2 January 1994 gives 01-02-94.
    localtime_r(&mtime, &t);
    text = date_text(t);
  } else {
    return false;
  }
  // Reached only with a date in text; each failure returns earlier and leaves the column as it
  // was.
  write_entry_field(e, DATE_COLUMN, text);
  return true;
}

bool mark_date_file(OpenList& open_list, const AreaTable& areas, int area) {
  if (open_list.list.last_entry() < 0) return false;
  const Key answer = ask_date_kind();
  FileLocator locator(areas, area);
  if (!mark_date(open_list, locator, answer, open_list.view.selected)) return false;
  draw_current_row(open_list);
  return true;
}

DateMarking mark_date_tagged(OpenList& open_list, const AreaTable& areas, int area) {
  DateMarking result;
  const Key answer = ask_date_kind();
  FileLocator locator(areas, area);
  // The dates are written where the entries are: the highlight does not
  // move, and there is no Esc to look for.
  TaggedWalk walk(open_list, {.works_on = is_tagged,
                              .highlight = WalkHighlight::stays,
                              .esc_stops = false,
                              .failure_keeps_tag = true,
                              .end_view = WalkEndView::saved});
  const WalkEnd end = walk.run([&](std::int32_t i) {
    if (!mark_date(open_list, locator, answer, i)) {
      // What was marked stays so and is shown; the rest keep their tags.
      if (result.marked > 0) draw_rows(open_list);
      // A wrong key fails at the first tagged entry, so marked stays 0 and nothing is redrawn.
      return WalkStep::halt;
    }
    ++result.marked;
    return WalkStep::done;
  });
  result.finished = end == WalkEnd::finished;
  return result;
}

}  // namespace koram
