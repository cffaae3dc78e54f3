/*
 * Lists what the history keeps and puts single items back, for the command line. Listing opens the
 * history, filters the items by area, renders them as a table or JSON in one string and writes
 * that to standard output. Restoring looks the id up first and loads the area table only for an
 * item that has an area. When the history cannot be opened, both answer EXIT_AREAS_NOT_DONE after
 * telling the reporter why.
 */
#include "frame/history_commands.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "areas/area_table.h"
#include "file_list/file_list.h"
#include "file_ops/restore.h"
#include "frame/startup.h"
#include "platform/files/text.h"
#include "platform/terminal/cp437.h"

namespace koram {

namespace {

// Seconds since 1970 as text: 0 with utc gives "1970-01-01T00:00:00Z"; without utc the local zone
// applies and no zone is written. A time that cannot be converted gives "?".
std::string time_text(std::int64_t seconds, bool utc) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (utc ? gmtime_r(&t, &tm) == nullptr : localtime_r(&t, &tm) == nullptr) return "?";
  char text[32];
  std::strftime(text, sizeof text, utc ? "%Y-%m-%dT%H:%M:%SZ" : "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

void write_out(std::FILE* to, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), to);
  std::fflush(to);
}

}  // namespace

std::vector<KeptItem> items_of_areas(std::vector<KeptItem> items, const std::vector<int>& areas) {
  if (areas.empty()) return items;
  // The binary search needs areas in ascending order. An item of no area is dropped before its
  // number would be read.
  std::erase_if(items, [&areas](const KeptItem& item) {
    return !item.area || !std::binary_search(areas.begin(), areas.end(), *item.area);
  });
  return items;
}

std::string history_table(const std::vector<KeptItem>& items) {
  // The widths start at the lengths of the headings "ID" and "PATH", so resize does not cut a
  // heading when the values are shorter or the list is empty.
  std::size_t id_width = 2, path_width = 4;
  for (const KeptItem& item : items) {
    id_width = std::max(id_width, item.id.size());
    path_width = std::max(path_width, item.dos_path.size());
  }
  const auto line = [&](std::string_view id, std::string_view time, std::string_view area,
                        std::string_view path, std::string_view size, std::string_view action) {
    std::string l(id);
    l.resize(id_width + 2, ' ');
    l += time;
    // 21 is the 19 characters of a local time and two blanks; a "?" is padded to the same column.
    l.resize(id_width + 2 + 21, ' ');
    // Right-aligned to 4: area 2 gets three blanks. A longer number gets none and pushes the rest
    // of the line along. The size test comes first because the unsigned subtraction would wrap.
    l.append(area.size() < 4 ? 4 - area.size() : 0, ' ');
    l += area;
    l += "  ";
    const std::size_t path_at = l.size();
    l += path;
    l.resize(path_at + path_width, ' ');
    l.append(size.size() < 12 ? 12 - size.size() : 0, ' ');
    l += size;
    l += "  ";
    l += action;
    return l + '\n';
  };
  std::string out = line("ID", "TIME", "AREA", "PATH", "SIZE", "ACTION");
  for (const KeptItem& item : items) {
    out += line(item.id, time_text(item.time, false),
                item.area ? std::to_string(*item.area) : std::string("-"), item.dos_path,
                std::to_string(item.size), item.action);
  }
  return out;
}

std::string history_json(const std::vector<KeptItem>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    const KeptItem& item = items[i];
    // The separator goes before an item, so no comma follows the last one; an empty list comes out
    // as "[]".
    out += i == 0 ? "\n" : ",\n";
    out += "{\"id\": " + json_quoted(item.id) +
           ", \"time\": " + json_quoted(time_text(item.time, true)) +
           ", \"area\": " + (item.area ? std::to_string(*item.area) : std::string("null")) +
           ", \"path\": " + json_quoted(cp437_to_utf8(item.dos_path)) +
           ", \"size\": " + std::to_string(item.size) +
           ", \"action\": " + json_quoted(cp437_to_utf8(item.action)) + "}";
  }
  return out + (items.empty() ? "]\n" : "\n]\n");
}

int list_history(const std::vector<int>& areas, bool json, BatchReporter& reporter) {
  std::string why;
  const std::unique_ptr<History> history = History::open(why);
  if (!history) {
    reporter.not_done("The history cannot be read: " + why + "\n");
    return EXIT_AREAS_NOT_DONE;
  }
  const std::vector<KeptItem> items = items_of_areas(history->items(), areas);
  write_out(stdout, json ? history_json(items) : history_table(items));
  return 0;
}

int restore_from_history(Workspace& work, std::string_view id, BatchReporter& reporter) {
  std::string why;
  const std::unique_ptr<History> history = History::open(why);
  if (!history) {
    reporter.not_done("The history cannot be read: " + why + "\n");
    return EXIT_AREAS_NOT_DONE;
  }
  const std::optional<KeptItem> item = history->item(id);
  if (!item) {
    reporter.not_done("No kept item " + std::string(id) + "; see koram --history\n");
    return EXIT_AREAS_NOT_DONE;
  }
  // The area table gives a deleted file's list, and the area of what the
  // restore replaces; a settings file comes back without it, so a broken
  // KOFAREA.DAT can be restored.
  AreaTable& areas = work.areas;
  const bool with_areas = item->area.has_value();
  if (with_areas) {
    // A failed load ends the restore only if this item needs the table; otherwise the restore goes
    // on without a complete one.
    if (const int code = load_area_table(areas, true); code != 0 && restore_needs_areas(*item))
      return code;
  }
  const RestoreAnswer done =
      restore_kept_item(*history, *item, with_areas ? &areas : nullptr, LIST_ATTEMPTS);
  // Freed before the outcome is looked at, so success and failure both release the table.
  if (with_areas) areas.free();
  if (!done) {
    log_error(done.first, done.second);
    reporter.not_done(done.first + ": " + done.second + "\n");
    return EXIT_AREAS_NOT_DONE;
  }
  reporter.line(done.first + ": " + done.second + "\n");
  return 0;
}

}  // namespace koram
