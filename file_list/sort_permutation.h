// The order a sort gives a list, built without the exchanges that define it.
#pragma once

#include <cstdint>
#include <span>

#include "file_list/file_list.h"
#include "file_list/sort.h"
#include "platform/machine/big_memory.h"

namespace koram::sort_detail {

// The order the list takes, in big memory (see sort_permutation).
BigVector<std::uint32_t> permutation(std::span<const file_entry> entries, SortOrder order);

}  // namespace koram::sort_detail
