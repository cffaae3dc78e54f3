/*
 * Compares recorded sizes with the files on disk and rewrites the size column where the two
 * differ. verify_sizes walks the open list from the selected entry and hands each entry to
 * verify_entry together with one shared FileLocator. It reads the column before and after that
 * call, so a finding can hold both texts.
 */
#include "file_list/verify.h"

#include <algorithm>
#include <memory>
#include <string>

#include "file_list/entry_field.h"
#include "file_list/locator.h"
#include "platform/files/text.h"
#include "platform/terminal/list_view.h"

namespace koram {

bool verify_entry(file_entry& entry, FileLocator& locator, bool* missing) {
  // Cleared first, so the early returns for short lines and offline entries leave it false.
  if (missing != nullptr) *missing = false;
  std::string_view first = entry.lines[0];
  // Without this, the newline would count as a column and a line one character short would pass
  // the length check.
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
  // A negative size becomes 0 here, since the cast would turn -1 into a huge number.
  const std::string text =
      format_size_text(static_cast<std::uint64_t>(std::max<std::int64_t>(size, 0)));
  // A text of another width would shift or cut the columns after it.
  if (text.size() != SIZE_TEXT_WIDTH || same_ignoring_case(text, column)) return false;
  return write_column(entry, SIZE_COLUMN, text);
}

namespace {

// The text of column width at col of the entry's first line, without the
// blanks around it.
std::string column_text(const file_entry& entry, std::size_t col, std::size_t width) {
  std::string_view first = entry.lines.empty() ? std::string_view() : entry.lines[0];
  if (first.size() <= col) return {};
  std::string_view text = first.substr(col, width);
  while (!text.empty() && (text.front() == ' ')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r'))
    text.remove_suffix(1);
  // A copy, because the caller keeps the old text while verify_entry writes over the line.
  return std::string(text);
}

}  // namespace

bool verify_sizes(OpenList& open_list, const AreaTable& areas, int area, Reporter& reporter,
                  std::vector<SizeFinding>* findings) {
  if (open_list.list.entries.empty()) return false;
  std::unique_ptr<ProgressNotice> progress =
      reporter.progress("Verifying file sizes. One moment please...\n", 2, "Verify File: ");
  FileLocator locator(areas, area);
  bool changed = false;
  FileList& list = open_list.list;
  list_view& view = open_list.view;
  const int last = list.last_entry();
  for (int i = std::max<int>(view.selected, 0); i <= last; ++i) {
    view.selected = i;
    if (progress) progress->show(16, std::to_string(i));
    file_entry& entry = list.entries[static_cast<std::size_t>(i)];
    const std::string before = column_text(entry, SIZE_COLUMN, SIZE_TEXT_WIDTH);
    bool missing = false;
    if (verify_entry(entry, locator, &missing)) {
      changed = true;
      if (findings != nullptr) {
        findings->push_back({column_text(entry, 0, SIZE_COLUMN), before,
                             column_text(entry, SIZE_COLUMN, SIZE_TEXT_WIDTH)});
      }
    } else if (missing && findings != nullptr) {
      findings->push_back({column_text(entry, 0, SIZE_COLUMN), {}, {}});
    }
  }
  // Also takes effect when selected began past the last entry and the loop never ran.
  view.selected = last;
  return changed;
}

}  // namespace koram
