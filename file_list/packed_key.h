// Sort keys packed into two machine words, for the fast grouping of a long
// list: the words compare as the keys do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "file_list/sort_key.h"

namespace koram::sort_detail {

// A sort key packed into two words that compare as the keys do: the twelve
// bytes padded with zeros, then the length, in 100 bits; turned over for the
// descending order.
struct PackedKey {
  std::uint64_t hi = 0, lo = 0;  // lo: bytes 8..11 and the length, 36 bits
  bool operator==(const PackedKey&) const = default;
  bool operator<(const PackedKey& o) const { return hi != o.hi ? hi < o.hi : lo < o.lo; }
};
constexpr int LO_BITS = 36;
constexpr int INDEX_BITS = 64 - LO_BITS;

inline PackedKey pack(const SortKey& k, bool descending) {
  PackedKey p;
  for (std::size_t b = 0; b < 8; ++b) p.hi = p.hi << 8 | k.bytes[b];
  for (std::size_t b = 8; b < 12; ++b) p.lo = p.lo << 8 | k.bytes[b];
  p.lo = p.lo << 4 | k.length;
  if (descending) p.hi = ~p.hi, p.lo = ~p.lo & ((std::uint64_t{1} << LO_BITS) - 1);
  return p;
}

// Below this many entries a plain sort beats a radix sort, which pays for its
// 2048 buckets a digit.
constexpr std::size_t RADIX_MIN = 512;

// Letters a-z in the eight bytes of x turned to capitals, every other byte
// left as it is: the fold of make_key, eight bytes at a time.
inline std::uint64_t fold_eight(std::uint64_t x) {
  constexpr std::uint64_t ONES = 0x0101010101010101ull;
  constexpr std::uint64_t HIGH = 0x8080808080808080ull;
  const std::uint64_t seven = x & ~HIGH;
  // The high bit of each byte: its low seven bits are at least 'a', and are
  // above 'z'; bytes with their own high bit set are no letters.
  const std::uint64_t from_a = seven + ONES * (0x80 - 'a');
  const std::uint64_t past_z = seven + ONES * (0x80 - 'z' - 1);
  const std::uint64_t lower = from_a & ~past_z & ~x & HIGH;
  return x - (lower >> 2);
}

// The packed key of a first line: for a name of the full twelve columns the
// bytes are taken eight and four at a time, else through make_key.
inline PackedKey pack_key(std::string_view line, SortOrder order, bool descending) {
  if (order != SortOrder::file_name || line.size() < NAME_WIDTH)
    return pack(make_key(line, order), descending);
  std::uint64_t head = 0, tail = 0;
  std::memcpy(&head, line.data(), 8);
  std::memcpy(&tail, line.data() + 8, 4);
  PackedKey p;
  p.hi = __builtin_bswap64(fold_eight(head));
  p.lo = std::uint64_t{__builtin_bswap32(static_cast<std::uint32_t>(fold_eight(tail)))} << 4 |
         NAME_WIDTH;
  return p;
}

}  // namespace koram::sort_detail
