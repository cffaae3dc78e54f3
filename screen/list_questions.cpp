/*
 * Puts the questions about a list file to the sysop and hands the answers to the file_list
 * functions that do the work. A question is a window answered by a single key, and the outcome of
 * the work goes to the reporter. Saving is a loop of trying, asking about a foreign change and
 * trying again, while loading makes a second attempt once a missing list has been created.
 */
#include "screen/list_questions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "config/configuration.h"
#include "dialog/messages.h"
#include "file_list/header.h"
#include "file_list/sort.h"
#include "platform/terminal/console.h"
#include "platform/terminal/list_view.h"
#include "platform/terminal/window.h"

namespace koram {

Key ask_sort_key() {
  Window w(10, 8, 60, 3, colour_status(), colour_status(), Border::single_line, true);
  w.put(1, 2, "Sort by <F>ilename or <A>scending, <D>escending date");
  return read_key();
}

bool sort_file_list_on_screen(OpenList& open_list, Reporter& reporter) {
  const std::optional<SortOrder> order = sort_order_for_key(ask_sort_key());
  if (!order) {
    // The notice shows for a moment whatever the answer, as the sort itself
    // would show it.
    std::unique_ptr<ProgressNotice> progress =
        reporter.progress(SORT_PROGRESS_LINE, SORT_PROGRESS_COL, SORT_PROGRESS_LABEL);
    if (progress) progress->present();
    return false;
  }
  // The question starts the list over at its first entry.
  list_view& view = open_list.view;
  // An empty list has last at -1 and keeps its view. The reset comes before the sort, so it does
  // not depend on how the sort ends.
  if (view.last >= 0) view = fresh_list_view(view.last);
  return sort_file_list(open_list, *order, reporter).reported(reporter);
}

ChangeChoice ask_changed_on_disk() {
  // The key outlives the inner block, so the window is closed before the answer is acted on.
  Key k;
  {
    Window w(7, 9, 60, 9, colour_error(), colour_error(), Border::single_line, true);
    const std::uint8_t hot = colour_hilite_on(colour_error());
    w.put(1, 2, "KOFILES.BBS has been changed on disk by another program.");
    w.put(3, 2, "L  Load it from disk: the changes made here are lost.");
    w.put(4, 2, "W  Write over it: the changes on disk are lost.");
    w.put(5, 2, "C  Cancel: stay in the area, nothing is written.");
    // Writes the letter over the start of its line in the hilite colour: row 3 takes index 0, L,
    // row 4 W and row 5 C.
    for (int row = 3; row <= 5; ++row) w.put(row, 2, std::string(1, "LWC"[row - 3]), hot);
    w.put(7, 2, "Load, write over it or cancel? [l/w/C]");
    k = read_key();
  }
  switch (key::ascii(k)) {
    case 'L':
    case 'l':
      return ChangeChoice::load;
    case 'W':
    case 'w':
      return ChangeChoice::write;
    default:
      return ChangeChoice::cancel;
  }
}

SaveAnswer save_file_list_on_screen(OpenList& open_list, std::string_view path,
                                    Reporter& reporter) {
  // The state of the file that the sysop chose to write over.
  std::optional<ListSnapshot> write_over;
  // write_over is empty on the first round. After W it holds the state of the file the question
  // was about, so if the file changes again before the next attempt, that attempt asks again
  // instead of overwriting a state the sysop was not asked about.
  for (;;) {
    SaveAnswer answer =
        save_file_list_path(open_list, path, ChangedOnDisk::merge_or_ask, write_over);
    if (answer.kind != SaveAnswer::ask) {
      answer.reported(reporter);
      return answer;
    }
    // The save has let the file go, so the BBS is not kept from its list
    // while the question waits.
    switch (ask_changed_on_disk()) {
      case ChangeChoice::write:
        write_over = answer.disk_now;
        continue;
      case ChangeChoice::load:
        // Nothing is loaded here; the caller has to act on this kind.
        answer.kind = SaveAnswer::load_from_disk;
        return answer;
      case ChangeChoice::cancel:
        answer.kind = SaveAnswer::not_written;
        return answer;
    }
  }
}

SaveAnswer save_file_list_on_screen(OpenList& open_list, const AreaTable& areas, int area,
                                    Reporter& reporter) {
  return save_file_list_on_screen(open_list, areas.at(area).list_file, reporter);
}

bool create_file_list(const AreaTable& areas, int area, int file_count, std::string_view total_text,
                      Reporter& reporter) {
  Key k;
  {
    Window w(10, 10, 45, 3, colour_error(), colour_error(), Border::single_line, true);
    w.put(1, 1, "KOFILES.BBS does not exist. Create? [Y/n]");
    k = read_key();
  }
  if (!answer_yes_default(k)) return false;
  return write_new_file_list(areas, area, file_count, total_text).reported(reporter);
}

bool load_area_list(FileList& list, const AreaTable& areas, int area, Reporter& reporter) {
  ListOutcome loaded = load_file_list(list, areas, area, reporter);
  // Without a sysop there is no question, and the missing list is reported below. After a creation
  // the second outcome replaces the first, so only the second is reported.
  if (loaded.kind == ListOutcome::missing && reporter.attended()) {
    if (!create_file_list(areas, area, 0, "0", reporter)) return false;
    loaded = load_file_list(list, areas, area, reporter);
  }
  return loaded.reported(reporter);
}

}  // namespace koram
