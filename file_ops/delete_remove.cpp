#include "file_ops/delete_remove.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "dialog/delete_waiting.h"
#include "dialog/messages.h"
#include "file_list/entry_field.h"
#include "file_list/locator.h"
#include "platform/files/dos_file.h"
#include "platform/files/file_actions.h"
#include "platform/files/file_error.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/list_view.h"
#include "platform/terminal/window.h"
#include "screen/file_area.h"
#include "screen/name_refusal.h"
#include "screen/tagged_walk.h"

namespace koram {

namespace {

// The question of a mode and the key that answered it.
Key ask(const file_entry& entry, RemoveMode mode) {
  Window w(12, 0, 78, 3, colour_error(), colour_error(), Border::single_line, true);
  w.title_top("[ ESC to quit ]", Align::left, colour_error());
  const std::string name(name_column(entry.lines[0]));
  char text[96];
  switch (mode) {
    case mode_delete:
    case mode_remove:
      std::snprintf(text, sizeof text, "\n               %s %-12.12s? [Y/n]",
                    mode == mode_delete ? "Delete" : "Remove", name.c_str());
      w.print(text);
      break;
    default: {
      std::string_view first = entry.lines[0];
      first = first.substr(0, first.find_first_of(std::string_view("\x02\n", 2)));
      w.put(0, 1, first);
      w.move_cursor(0, 0);
      w.print("\n\n Not found in directory. Remove from KOFILES.BBS? [Y/n/o]");
      break;
    }
  }
  return read_key();
}

}  // namespace

void remove_entry(OpenList& open_list) {
  FileList& list = open_list.list;
  list_view& v = open_list.view;
  const std::int32_t last = list.last_entry();
  const std::int32_t index = v.selected;
  if (index < 0 || index > last) return;
  list.entries.erase(list.entries.begin() + index);
  if (last == 0) {
    // The only entry went: the view of an empty list, not a highlight on
    // entry -1.
    v = fresh_list_view(-1);
    return;
  }
  if (last <= LIST_ROWS - 1) {
    --v.bottom;
    if (index == last) {
      --v.row;
      --v.selected;
    }
  } else if (v.top >= last - (LIST_ROWS - 1)) {
    --v.top;
    --v.bottom;
    --v.selected;
  }
  v.last = last - 1;
}

int delete_or_remove_file(OpenList& open_list, const AreaTable& areas, int area, RemoveMode mode) {
  FileList& list = open_list.list;
  const std::int32_t index = open_list.view.selected;
  if (index < 0 || index > list.last_entry()) return 0;
  file_entry& entry = list.entries[static_cast<std::size_t>(index)];

  if (mode != mode_moved) {
    const Key k = ask(entry, mode);
    const unsigned char c = key::ascii(k);
    if (k == key::ESC) return -1;
    if (c == 'n' || c == 'N') return 0;
    if (mode == mode_not_found && (c == 'o' || c == 'O')) {
      write_entry_field(entry, SIZE_COLUMN, OFFLINE_SIZE_TEXT);
      return 1;
    }
  }

  if (mode == mode_delete) {
    // Only a file the locator found is deleted: a name that is not plain
    // could lead to a file of another directory.
    if (refuse_unplain_name(entry)) return 0;
    std::string path;
    int err = ENOENT;
    if (!locate_file(open_list, areas, area, path)) {
      report_error(path, error_text(err), false);
      return 0;
    }
    // The file goes into the history with its entry as it stands.
    std::vector<std::string> kept_entry;
    for (std::size_t i = 0; i < entry.lines.size(); ++i) {
      std::string_view line = entry.lines[i];
      if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
      kept_entry.emplace_back(line);
    }
    switch (delete_file_waiting(path, err, &kept_entry)) {
      case DeleteResult::deleted:
        break;
      case DeleteResult::aborted:
        return 0;
      case DeleteResult::failed:
        report_error(path, error_text(err), false);
        return 0;
    }
  }
  remove_entry(open_list);
  return 1;
}

bool delete_or_remove_tagged(OpenList& open_list, const AreaTable& areas, int area,
                             RemoveMode mode) {
  // Each entry's question takes Esc itself; entries taken out leave the view
  // to be put back as restore_list_view does.
  TaggedWalk walk(open_list, {.works_on = is_tagged,
                              .highlight = WalkHighlight::steps,
                              .esc_stops = false,
                              .failure_keeps_tag = true,
                              .end_view = WalkEndView::restored});
  bool removed = false;
  walk.run([&](std::int32_t) {
    const int answer = delete_or_remove_file(open_list, areas, area, mode);
    if (answer == 1) {
      removed = true;
      draw_rows(open_list);
      return WalkStep::removed;
    }
    // Esc at the question stops the run with the view where it got to.
    return answer == 0 ? WalkStep::failed : WalkStep::break_off;
  });
  return removed;
}

}  // namespace koram
