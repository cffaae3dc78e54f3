#include "describe/new_files.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "describe/description_editor.h"
#include "describe/description_text.h"
#include "dialog/delete_waiting.h"
#include "dialog/messages.h"
#include "file_list/entry_field.h"
#include "file_list/locator.h"
#include "file_list/sort.h"
#include "platform/files/dos_path.h"
#include "platform/files/file_error.h"
#include "platform/files/text.h"
#include "platform/machine/clock.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/list_view.h"
#include "platform/terminal/window.h"
#include "screen/file_area.h"

namespace koram {

namespace {

constexpr std::string_view LIST_FILE_NAMES[] = {"kofiles.bbs", "kofiles.bak", "kofiles.old",
                                                "kofilbbs.old"};

// Where the walk's window shows the name of the file it looks at.
constexpr int CHECKING_ROW = 1;
constexpr int CHECKING_COL = 34;
constexpr long long SHOW_EVERY_MS = 100;

// A name as the screen can show it: bytes outside printable ASCII as '?'.
std::string printable(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c < 0x20 || c > 0x7E) c = '?';
  return out;
}

// The entry's name: the name column without its trailing blanks.
std::string entry_name(const file_entry& entry) {
  std::string name(name_column(entry.lines[0]));
  remove_newline(name);
  trim_trailing_blanks(name);
  return name;
}

// Whether directory + name is the area's own list file, which an area that
// is not in KOFAREA.DAT may keep under any name in its own directory.
bool is_own_list(const AreaTable& areas, int area, const std::string& directory,
                 std::string_view name) {
  const std::string_view list_file = areas.at(area).list_file;
  return list_file.size() == directory.size() + name.size() &&
         same_ignoring_case(list_file.substr(0, directory.size()), directory) &&
         same_ignoring_case(list_file.substr(directory.size()), name);
}

// What the reports of files passed over give as their reason; the window
// at the end of key A is no wider than the screen.
const std::string BAD_NAME_REASON = "names are " + std::string(NAME_RULE);
constexpr std::string_view OUTSIDE_REASON = "links that lead outside the drives";

// Whether the file at a DOS path is a symbolic link that leads outside the
// mapped drives: such a file is never offered or added, so nothing outside
// the BBS's drives is put on offer, as nothing there is ever written.
bool link_leads_outside(const std::string& path) {
  std::string host;
  int err = 0;
  return !translate_path_for_writing(path, host, err) && err == LINK_LEADS_OUTSIDE;
}

// The report at the end of the walk of the files of one kind passed over.
void report_passed_over(const std::string& first, std::size_t count, std::string_view reason) {
  if (count == 0) return;
  report_error(count == 1 ? first : first + " and " + std::to_string(count - 1) + " more",
               "Not offered: " + std::string(reason), false);
}

// The d answer: "Delete file? [Y/n]" and the delete. A delete that fails is
// shown with the file and the reason.
void delete_offered_file(const std::string& path) {
  Key k;
  {
    Window w(10, 10, 30, 3, colour_error(), colour_error(), Border::single_line, true);
    w.put(1, 2, "Delete file? [Y/n]");
    k = read_key();
  }
  if (!answer_yes_default(k)) return;
  int err = 0;
  // Kept in the history, with no entry: the file never had one.
  const std::vector<std::string> no_entry;
  if (delete_file_waiting(path, err, &no_entry) == DeleteResult::failed)
    report_error(path, error_text(err), false);
}

// The description an unattended run gives the file at dos_path: its
// archive's, with the placeholder on an empty first line as the editor puts
// it there, or the placeholder alone.
std::vector<std::string> import_description(const std::string& dos_path, std::string_view name) {
  std::vector<std::string> lines;
  std::string host;
  int err = 0;
  if (translate_path(dos_path, host, err)) {
    std::string column(name);
    upper_case(column);
    column.resize(NAME_WIDTH, ' ');
    if (auto got = extract_description(host, column, config.diz_lines)) lines = std::move(*got);
  }
  if (lines.empty()) lines.emplace_back();
  if (lines.front().empty()) lines.front() = NO_DESCRIPTION;
  return lines;
}

}  // namespace

bool is_list_file_name(std::string_view name) {
  return std::any_of(std::begin(LIST_FILE_NAMES), std::end(LIST_FILE_NAMES),
                     [&](std::string_view n) { return same_ignoring_case(name, n); });
}

bool can_be_entry_name(std::string_view name) {
  // The editor's rule for its name field, which takes the field's trailing
  // blanks off first; a name on disk may hold no blank at all.
  return plain_file_name(name) && entry_name_error(name).empty();
}

std::string new_entry_line(std::string_view name, std::uint64_t size, const std::tm& today) {
  std::string line(name);
  upper_case(line);
  line.resize(NAME_WIDTH, ' ');
  line += format_size_text(size);
  line += "  ";
  line += date_text(today);
  line += '\n';
  return line;
}

EntryNames::EntryNames(const FileList& list) {
  names_.reserve(list.entries.size());
  for (const file_entry& e : list.entries) names_.insert(lower_case(entry_name(e)));
}

bool EntryNames::contains(std::string_view name) const {
  return names_.count(lower_case(name)) != 0;
}

void EntryNames::add(std::string_view name) { names_.insert(lower_case(name)); }

Offer offer_new_file(OpenList& open_list, const FindData& found, const std::string& directory,
                     EntryNames& names) {
  if (is_list_file_name(found.name) || names.contains(found.name)) return Offer::not_added;
  if (!can_be_entry_name(found.name)) return Offer::skipped;
  if (link_leads_outside(directory + found.name)) return Offer::outside;

  Key k;
  {
    Window w(10, 1, 76, 5, colour_status(), colour_status(), Border::single_line, true);
    w.title_top("[ ESC to quit ]", Align::left, colour_status());
    w.printf(" %s %lld bytes\n\n", found.name.c_str(), static_cast<long long>(found.size));
    w.print("                  Not in KOFILES.BBS, add it? [Y/n/d]");
    k = read_key();
  }
  const unsigned char c = key::ascii(k);
  if (k == key::ESC) return Offer::stop;
  if (c == 'n' || c == 'N') return Offer::not_added;
  const std::string path = directory + found.name;
  if (c == 'd' || c == 'D') {
    delete_offered_file(path);
    return Offer::not_added;
  }

  FileList& list = open_list.list;
  list_view& view = open_list.view;
  const list_view saved = view;
  try {
    list.entries.emplace_back(
        new_entry_line(found.name, static_cast<std::uint64_t>(found.size), local_now()));
  } catch (const std::bad_alloc&) {
    report_error("Not enough memory for FILE ARRAY", "", false);
    return Offer::not_added;
  }
  if (saved.last < 0) view = fresh_list_view(0);
  view.last = list.last_entry();
  list_end(view);
  if (edit_description(open_list, view.last, path, EditMode::new_file)) {
    names.add(found.name);
    return Offer::added;
  }
  list.entries.pop_back();
  view = saved;
  return Offer::not_added;
}

bool add_new_files(OpenList& open_list, const AreaTable& areas, int area) {
  EntryNames names(open_list.list);
  bool added = false;
  std::size_t skipped = 0;
  std::string first_skipped;
  std::size_t outside = 0;
  std::string first_outside;
  {
    Window w(20, 0, 78, 2, colour_status(), colour_status(), Border::single_line, false);
    w.put(0, 32, "Checking File:");
    const std::size_t room = static_cast<std::size_t>(w.width() - CHECKING_COL);
    long long last_shown = now_ms_coarse();
    bool stop = false;
    std::string directory;
    for (int k = 0; !stop && area_directory(areas, area, k, directory); ++k) {
      FindFile find;
      for (bool more = find.first(directory + "*.*"); more && !stop; more = find.next()) {
        const FindData& found = find.data();
        if (is_own_list(areas, area, directory, found.name)) continue;
        const bool plain = can_be_entry_name(found.name) &&
                           (is_list_file_name(found.name) || names.contains(found.name) ||
                            !link_leads_outside(directory + found.name));
        std::string shown = printable(found.name);
        if (!plain) {
          // The mark stays in sight however long the name is.
          constexpr std::string_view mark = "  (skipped)";
          const std::size_t keep = room - mark.size();
          if (shown.size() > keep) shown = shown.substr(0, keep - 3) + "...";
          shown += mark;
        }
        shown.resize(room, ' ');
        w.put(CHECKING_ROW, CHECKING_COL, shown);
        // The terminal is brought up to date for a name passed over, and
        // otherwise a few times a second, so that a long directory shows
        // the walk moving without a redraw for every file.
        const long long now = now_ms_coarse();
        if (!plain || now - last_shown >= SHOW_EVERY_MS) {
          flush_screen();
          last_shown = now;
        }
        switch (offer_new_file(open_list, found, directory, names)) {
          case Offer::added:
            added = true;
            break;
          case Offer::skipped:
            if (skipped++ == 0) first_skipped = directory + printable(found.name);
            break;
          case Offer::outside:
            if (outside++ == 0) first_outside = directory + printable(found.name);
            break;
          case Offer::stop:
            stop = true;
            break;
          case Offer::not_added:
            break;
        }
      }
    }
  }
  report_passed_over(first_skipped, skipped, BAD_NAME_REASON);
  report_passed_over(first_outside, outside, OUTSIDE_REASON);
  if (added) {
    ScreenReporter reporter;
    sort_file_list(open_list, default_sort_order(), reporter).reported(reporter);
    draw_rows(open_list);
  }
  return added;
}

namespace {

// The description's first line in an entry's first line, for the run's log.
std::string description_first_line(std::string_view first) {
  while (!first.empty() && (first.back() == '\n' || first.back() == '\r')) first.remove_suffix(1);
  if (first.size() <= DESCRIPTION_COLUMN) return {};
  return std::string(first.substr(DESCRIPTION_COLUMN));
}

}  // namespace

ImportCount import_new_files(OpenList& open_list, const AreaTable& areas, int area) {
  FileList& list = open_list.list;
  EntryNames names(list);
  ImportCount count;
  const std::tm today = local_now();
  bool full = false;
  std::string directory;
  for (int k = 0; !full && area_directory(areas, area, k, directory); ++k) {
    FindFile find;
    for (bool more = find.first(directory + "*.*"); more && !full; more = find.next()) {
      const FindData& found = find.data();
      if (is_list_file_name(found.name) || names.contains(found.name) ||
          is_own_list(areas, area, directory, found.name))
        continue;
      const std::string path = directory + found.name;
      if (!can_be_entry_name(found.name)) {
        ++count.skipped;
        std::printf("      Skipped %s: not a name for the list\n", printable(found.name).c_str());
        report_error(printable(path),
                     "Not added: a name in the list is 1 to 12 characters, no blanks or \\ / : * ?",
                     true);
        continue;
      }
      if (link_leads_outside(path)) {
        ++count.skipped;
        std::printf("      Skipped %s: a link that leads outside the drives\n",
                    printable(found.name).c_str());
        report_error(printable(path), "Not added: " + std::string(OUTSIDE_REASON), true);
        continue;
      }
      std::string name(found.name);
      upper_case(name);
      std::string why;
      const std::optional<RebuiltEntry> rebuilt =
          rebuild_entry(name, format_size_text(static_cast<std::uint64_t>(found.size)),
                        date_text(today), import_description(path, found.name), &why);
      if (!rebuilt) {
        report_error(path, why, true);
        continue;
      }
      try {
        list.entries.emplace_back();
        store_rebuilt_entry(list.entries.back(), *rebuilt);
      } catch (const std::bad_alloc&) {
        // What was added so far is kept and saved; the rest waits for the
        // next run.
        if (list.last_entry() >= 0 && list.entries.back().lines.empty()) list.entries.pop_back();
        report_error("Not enough memory for FILE ARRAY", path, true);
        full = true;
        continue;
      }
      for (int i = 0; i < rebuilt->new_lines; ++i) report_error("New line", "", true);
      names.add(found.name);
      ++count.added;
      std::printf("      Added %s  %s\n", name.c_str(),
                  printable(description_first_line(rebuilt->lines.front())).c_str());
    }
  }
  std::fflush(stdout);
  open_list.view = fresh_list_view(list.last_entry());
  return count;
}

}  // namespace koram
