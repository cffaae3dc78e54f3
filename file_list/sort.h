// Sorting the loaded file list by file name, by ascending date or by
// descending date. Entries move whole, with their continuation lines and tags;
// the header block stays.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "dialog/report.h"
#include "file_list/file_list.h"
#include "file_list/list_outcome.h"
#include "platform/terminal/keys.h"

namespace koram {

enum class SortOrder { file_name, ascending_date, descending_date };

// F, A and D in either case; anything else (Esc too) is no order.
std::optional<SortOrder> sort_order_for_key(Key k);

// The order the list takes: element i of the answer is the index of the
// entry that goes to place i.
std::vector<std::size_t> sort_permutation(std::span<const file_entry> entries, SortOrder order);

// Comparison of two entries' sort keys: negative, 0 or positive as a sorts
// before, with or after b in ascending order (file name or date).
int compare_sort_keys(const file_entry& a, const file_entry& b, SortOrder order);
// The same for two first lines as they stand in a list file.
int compare_sort_lines(std::string_view a, std::string_view b, SortOrder order);

// The order the configuration's default_sort names: 0 descending date,
// 1 file name, 2 ascending date (another value is taken as file name).
SortOrder default_sort_order();

// Reorders list by order. Throws std::bad_alloc and leaves list unchanged when
// memory runs out.
void sort_entries(FileList& list, SortOrder order);

// The lines of the progress notice while a list is sorted.
constexpr std::string_view SORT_PROGRESS_LINE = "Sorting files. One moment please...\n";
constexpr std::string_view SORT_PROGRESS_LABEL = "Sorting Files...";
constexpr int SORT_PROGRESS_COL = 5;

// Sorts the open list by order, with the progress notice of reporter; the
// view stays. failed ("Memory allocation error sorting files") when memory
// ran out; the list is then unchanged. The caller redraws the rows.
ListOutcome sort_file_list(OpenList& open_list, SortOrder order, Reporter& reporter);

}  // namespace koram
