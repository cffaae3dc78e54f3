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
  if (missing != nullptr) *missing = false;
  std::string_view first = entry.lines[0];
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
  const std::string text =
      format_size_text(static_cast<std::uint64_t>(std::max<std::int64_t>(size, 0)));
  if (text.size() != SIZE_TEXT_WIDTH || same_ignoring_case(text, column)) return false;
  return write_column(entry, SIZE_COLUMN, text);
}

bool verify_sizes(OpenList& open_list, const AreaTable& areas, int area, Reporter& reporter) {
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
    if (verify_entry(list.entries[static_cast<std::size_t>(i)], locator)) changed = true;
  }
  view.selected = last;
  return changed;
}

}  // namespace koram
