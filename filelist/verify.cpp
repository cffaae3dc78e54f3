/*
 * Corrects recorded file sizes in the open list. The silent pass walks from the selected entry to
 * the last, sharing one locator, and hands each entry to the single-entry check, which looks the
 * file up and rewrites the size column only on a difference. The pass moves the view's selection
 * as it goes.
 */
#include "filelist/verify.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "config/configuration.h"
#include "dialog/messages.h"
#include "filelist/entry_field.h"
#include "filelist/locator.h"
#include "platform/console.h"
#include "platform/list_view.h"
#include "platform/text.h"
#include "platform/window.h"

namespace koram {

namespace {

bool verify_silently(OpenList& open_list, const AreaTable& areas, int area, bool console) {
  std::optional<Window> progress;
  progress_notice(progress, console, "Verifying file sizes. One moment please...\n", 2,
                  "Verify File: ");
  FileLocator locator(areas, area);
  bool changed = false;
  FileList& list = open_list.list;
  list_view& view = open_list.view;
  const int last = list.last_entry();
  // A negative selection starts the pass at entry 0.
  for (int i = std::max<int>(view.selected, 0); i <= last; ++i) {
    view.selected = i;
    if (progress) {
      progress->put(1, 16, std::to_string(i));
      flush_screen();
    }
    if (verify_entry(list.entries[static_cast<std::size_t>(i)], locator)) changed = true;
  }
  view.selected = last;
  return changed;
}

}  // namespace

bool verify_entry(file_entry& entry, FileLocator& locator, bool* missing) {
  // Cleared first, so the early returns below leave it false.
  if (missing != nullptr) *missing = false;
  std::string_view first = entry.lines[0];
  // The newline must not count towards the width, or a line one character short would pass the
  // next test.
  if (!first.empty() && first.back() == '\n') first.remove_suffix(1);
  if (first.size() < SIZE_COLUMN + SIZE_TEXT_WIDTH) return false;
  const std::string_view column = first.substr(SIZE_COLUMN, SIZE_TEXT_WIDTH);
  if (same_ignoring_case(column, OFFLINE_SIZE_TEXT)) return false;

  std::string full_path;
  std::int64_t size = 0;
  if (!locator.find(entry.lines[0], full_path, &size)) {
    if (missing != nullptr) *missing = true;
    return false;
  }
  // A negative size becomes 0, since the cast would turn -1 into 18446744073709551615.
  const std::string text =
      format_size_text(static_cast<std::uint64_t>(std::max<std::int64_t>(size, 0)));
  // Text of another width would not fit the column exactly, so the old size stays.
  if (text.size() != SIZE_TEXT_WIDTH || same_ignoring_case(text, column)) return false;
  return write_column(entry, SIZE_COLUMN, text);
}

bool verify_sizes(OpenList& open_list, const AreaTable& areas, int area, bool silent,
                  bool console) {
  if (open_list.list.entries.empty()) return false;
  if (silent) return verify_silently(open_list, areas, area, console);
  return false;
}

}  // namespace koram
