// Sorting the file list.
//
// The order is defined by an exchange procedure: for j = 1 .. n-1, for
// k = 0 .. j-1, exchange entries k and j when k belongs after j. That is an
// insertion: the prefix 0 .. j-1 is always sorted, and entry j is put behind
// every entry whose key is not after its own. But while it passes through
// the prefix, the entry it carries is exchanged only with entries that belong
// strictly after the carried one, so in every run of equal keys behind the
// insertion point only the run's first entry moves: each such run turns by
// one place (its first entry goes to its end). Equal keys therefore do not
// keep their order, and the result is not what a stable sort gives.
//
// The order is built directly, without the exchanges, in
// sort_permutation.cpp.
#include "file_list/sort.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "config/configuration.h"
#include "file_list/sort_grouping.h"
#include "file_list/sort_key.h"
#include "file_list/sort_permutation.h"
#include "platform/files/text.h"
#include "platform/machine/big_memory.h"
#include "platform/machine/both_processors.h"

namespace koram {

using namespace sort_detail;

std::optional<SortOrder> sort_order_for_key(Key k) {
  if (key::is_letter(k, 'F')) return SortOrder::file_name;
  if (key::is_letter(k, 'A')) return SortOrder::ascending_date;
  if (key::is_letter(k, 'D')) return SortOrder::descending_date;
  return std::nullopt;
}

int compare_sort_keys(const file_entry& a, const file_entry& b, SortOrder order) {
  return compare_sort_lines(first_line(a), first_line(b), order);
}

int compare_sort_lines(std::string_view a, std::string_view b, SortOrder order) {
  return compare(make_key(a, order), make_key(b, order));
}

std::vector<std::size_t> sort_permutation(std::span<const file_entry> entries, SortOrder order) {
  BigMemoryReuse reuse;
  const BigVector<std::uint32_t> perm = permutation(entries, order);
  return std::vector<std::size_t>(perm.begin(), perm.end());
}

SortOrder default_sort_order() {
  switch (config.default_sort) {
    case 0:
      return SortOrder::descending_date;
    case 2:
      return SortOrder::ascending_date;
    default:
      return SortOrder::file_name;
  }
}

void sort_entries(FileList& list, SortOrder order) {
  // The work arrays follow one another: each takes the memory of those
  // before it where it can.
  BigMemoryReuse reuse;
  const BigVector<std::uint32_t> perm = permutation(list.entries, order);
  // Nothing below allocates: the list is changed only once all memory is had.
  // The entries are taken in an order that jumps about the list, so each is
  // asked of the memory a few entries ahead; on a long list both processors
  // take half of them.
  const std::size_t n = perm.size();
  BigVector<file_entry> sorted(n);
  run_in_two_parts(
      [&](int part) {
        constexpr std::size_t AHEAD = 16;
        const std::size_t from = part == 0 ? 0 : n / 2;
        const std::size_t to = part == 0 ? n / 2 : n;
        for (std::size_t i = from; i < to; ++i) {
          if (i + AHEAD < to) __builtin_prefetch(&list.entries[perm[i + AHEAD]]);
          sorted[i] = std::move(list.entries[perm[i]]);
        }
      },
      n >= SHARE_MIN);
  list.entries.swap(sorted);
}

ListOutcome sort_file_list(OpenList& open_list, SortOrder order, Reporter& reporter) {
  std::unique_ptr<ProgressNotice> progress =
      reporter.progress(SORT_PROGRESS_LINE, SORT_PROGRESS_COL, SORT_PROGRESS_LABEL);
  if (progress) progress->present();
  try {
    sort_entries(open_list.list, order);
  } catch (const std::bad_alloc&) {
    return ListOutcome::failure("Memory allocation error sorting files", "");
  }
  return {};
}

}  // namespace koram
