// The entries of a list gathered into groups of equal keys, in key order:
// by a hash table and a counting sort, or by a radix sort of the packed keys
// dealt out over both processors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "file_list/packed_key.h"
#include "platform/machine/big_memory.h"

namespace koram::sort_detail {

// Lists at least this long share the work of a sort's steps between
// both processors.
constexpr std::size_t SHARE_MIN = std::size_t{1} << 16;

// Keys at most this many are sorted digit by digit from the least
// significant while they stay in the cache, the keys and the room beside
// them; longer runs are first dealt out by their most significant digit.
constexpr std::size_t IN_CACHE = 16384;

// Entries gathered into groups of equal keys: by_key lists the entries group
// by group, the groups in key order and each group's members in list order;
// group g takes by_key[group_start[g] .. group_start[g + 1]).
struct Grouping {
  BigVector<std::uint32_t> by_key, group_start;
};
// When most keys repeat (most lists share few dates): the distinct keys are
// found with a hash table and sorted, and a counting sort over the groups
// places the entries. False, having done nothing, when there are more than
// max_groups distinct keys.
bool group_by_hashing(std::span<const PackedKey> keys, std::size_t max_groups, Grouping& out);

// When most keys differ (names): one sort of the keys with the list position
// in their low bits (see radix_sort for scratch); keys and scratch are used
// up. warmer, when not null, may still be filling in their memory.
// Only for fewer than 2^28 entries.
void group_by_sorting(BigArray<PackedKey>& keys, BigArray<PackedKey>& scratch, MemoryWarmer* warmer,
                      Grouping& out);

}  // namespace koram::sort_detail
