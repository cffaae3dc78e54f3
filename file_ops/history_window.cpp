/*
 * Shows the kept items in a window and restores the one chosen. show_history holds a copy of the
 * item list and a view over it; movement keys change the view, and Enter passes the highlighted
 * item to restore_item. After each Enter on an item the list is read again from the history, as a
 * restore can both remove and add items. The flags gathered on the way tell the caller which
 * program files were put back.
 */
#include "file_ops/history_window.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "config/configuration.h"
#include "dialog/messages.h"
#include "file_ops/restore.h"
#include "platform/files/text.h"
#include "platform/terminal/console.h"
#include "platform/terminal/help.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/list_view.h"
#include "platform/terminal/window.h"
#include "screen/area_picker.h"

namespace koram {

namespace {

constexpr int WIDTH = 78;
constexpr std::size_t PATH_WIDTH = 24;

// The path's end when it is too long: the file's name matters most.
std::string path_column(const std::string& path) {
  if (path.size() <= PATH_WIDTH) return path;
  // The dots take 3 of the 24 columns, so the last 21 characters remain:
  // C:\FILES\GAMES\ADVENTURE\OLD\KOFILES.BBS becomes ...NTURE\OLD\KOFILES.BBS.
  return "..." + path.substr(path.size() - (PATH_WIDTH - 3));
}

std::string file_name(const std::string& dos_path) {
  // The colon counts as a separator too, so C:KORAM.DAT gives KORAM.DAT.
  const std::size_t at = dos_path.find_last_of("\\/:");
  return at == std::string::npos ? dos_path : dos_path.substr(at + 1);
}

// An item that belongs to an area never matches, even if its file has the same name as one of the
// program's own.
bool named(const KeptItem& item, std::string_view name) {
  return !item.area && same_ignoring_case(file_name(item.dos_path), name);
}

// Asks, restores and tells; notes in restored what must be read again.
void restore_item(History& history, const KeptItem& item, const AreaTable& areas,
                  HistoryRestored& restored) {
  std::string path = item.dos_path;
  // Three dots and the last 53 characters make 56, which keeps the question within its window.
  if (path.size() > 56) path = "..." + path.substr(path.size() - 53);
  if (!ask_yes_no(10, 0, WIDTH - 2, "Restore " + path + "? [y/N]", false)) return;
  const RestoreAnswer answer = restore_kept_item(history, item, &areas, 0);
  if (answer) {
    // The old value is kept by the or, so a later restore of another item does not clear a flag
    // set earlier.
    restored.settings = restored.settings || named(item, "KORAM.DAT");
    restored.area_file = restored.area_file || named(item, "KOFAREA.DAT");
  }
  // Success and failure are both told through this one message.
  report_error(answer.first, answer.second, false);
}

}  // namespace

std::string history_row(const KeptItem& item) {
  const std::time_t t = static_cast<std::time_t>(item.time);
  std::tm tm{};
  char when[20] = "?";
  // If the time cannot be converted, the column keeps its question mark.
  if (localtime_r(&t, &tm) != nullptr) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &tm);
  const std::string area = item.area ? std::to_string(*item.area) : "-";
  char row[WIDTH + 64];
  // The text columns are both padded and cut, but a size of more than 10 digits widens the row;
  // the spare 64 bytes leave room for that.
  std::snprintf(row, sizeof row, "%4.4s %-16s %3.3s %-24.24s %10llu %-16.16s", item.id.c_str(),
                when, area.c_str(), path_column(item.dos_path).c_str(),
                static_cast<unsigned long long>(item.size), item.action.c_str());
  return row;
}

HistoryRestored show_history(const AreaTable& areas) {
  HistoryRestored restored;
  std::string why;
  const std::unique_ptr<History> history = History::open(why);
  if (!history) {
    report_error("The history cannot be read", why, false);
    return restored;
  }
  std::vector<KeptItem> items = history->items();
  list_view v = fresh_list_view(static_cast<std::int32_t>(items.size()) - 1);

  const std::uint8_t normal = colour_list_normal();
  Window w(3, 0, WIDTH, LIST_ROWS, normal, normal, Border::single_line, false);
  w.title_top("[ History: kept lists and deleted files ]", Align::centre, colour_hilite_on(normal));
  w.title_bottom("[ Enter=Restore  Esc=Exit ]", Align::centre, colour_hilite_on(normal));
  // Refers to items instead of copying it, so rows drawn after a restore show the list as read
  // again.
  const list_row_drawer draw_item = [&](int row, std::int32_t item, bool highlighted) {
    w.put(row, 0, history_row(items[static_cast<std::size_t>(item)]),
          highlighted ? colour_list_hilite() : normal);
  };
  const auto draw_rows = [&] {
    list_draw_rows(w, v, draw_item);
    if (items.empty()) w.put(0, 2, "Nothing is kept.");
  };
  draw_rows();
  for (;;) {
    const Key k = read_key();
    // A key used for moving ends the pass here, so the switch sees only the others.
    if (list_navigate(
            v, k, [&](Direction direction) { list_step(w, v, direction, normal, draw_item); },
            draw_rows))
      continue;
    switch (k) {
      case key::ESC:
      case key::QUIT:
        return restored;
      case key::ALT_H:
        help_show(GLOBAL_HELP_TOPIC);
        break;
      case key::ENTER:
        // On an empty list last is -1 and there is no item to index.
        if (v.last < 0) break;
        restore_item(*history, items[static_cast<std::size_t>(v.selected)], areas, restored);
        {
          // What is kept now: a deleted file restored has left, the list a
          // restore replaced has come. The highlight stays on its row.
          const std::int32_t selected = v.selected;
          items = history->items();
          // The fresh view starts at the top and is stepped down to the old index or to the last
          // item. With two items, the highlight on index 1 and one item gone, last is 0 and no
          // step is made.
          v = fresh_list_view(static_cast<std::int32_t>(items.size()) - 1);
          while (v.selected < selected && v.selected < v.last) list_step_view(v, Direction::down);
        }
        draw_rows();
        break;
      default:
        break;
    }
  }
}

}  // namespace koram
