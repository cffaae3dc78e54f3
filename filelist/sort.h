// Sorting the loaded file list by file name, by ascending date or by
// descending date. Entries move whole, with their continuation lines and tags;
// the header block stays.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "filelist/filelist.h"
#include "platform/keys.h"

namespace koram {

enum class SortOrder { file_name, ascending_date, descending_date };

// The sort question ("Sort by <F>ilename or <A>scending, <D>escending date")
// and the key that answered it.
Key ask_sort_key();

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

// Sorts the open list. Without an order it asks for one on screen and moves
// the view to the first entry; with one it sorts by it without asking or
// moving the view. batch: progress on standard output, reports to koram.err.
// False when the answer was none of F, A, D or memory ran out ("Memory
// allocation error sorting files"); the list is then unchanged. The caller
// redraws the rows.
bool sort_file_list(OpenList& open_list, std::optional<SortOrder> order, bool batch);

}  // namespace koram
