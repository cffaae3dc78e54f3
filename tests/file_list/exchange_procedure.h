// The exchange procedure that defines the order of a sorted file list, in
// its plain quadratic form, for checking the sort against (tests and fuzzer).
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "file_list/file_list.h"
#include "file_list/sort.h"

namespace koram::test_support {

// For each j, every k before it is exchanged with it when k belongs after j.
// Answers the resulting order as positions in entries.
inline std::vector<std::size_t> exchange_procedure(std::span<const file_entry> entries,
                                                   SortOrder order) {
  std::vector<std::size_t> at(entries.size());
  for (std::size_t i = 0; i < at.size(); ++i) at[i] = i;
  for (std::size_t j = 1; j < at.size(); ++j) {
    for (std::size_t k = 0; k < j; ++k) {
      int c = compare_sort_keys(entries[at[k]], entries[at[j]], order);
      bool after = order == SortOrder::descending_date ? c < 0 : c > 0;
      if (after) std::swap(at[k], at[j]);
    }
  }
  return at;
}

}  // namespace koram::test_support
