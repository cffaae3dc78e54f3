// The grouping of equal keys: the hash table and the radix deal.
#include "file_list/sort_grouping.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/machine/both_processors.h"

namespace koram::sort_detail {

bool group_by_hashing(std::span<const PackedKey> keys, std::size_t max_groups, Grouping& out) {
  const std::size_t n = keys.size();
  std::size_t slots = 16;
  while (slots < 2 * n) slots *= 2;
  BigVector<std::uint32_t> table(slots, UINT32_MAX);
  BigVector<PackedKey> group_key;
  BigVector<std::uint32_t> group_of(n);
  for (std::size_t i = 0; i < n; ++i) {
    const PackedKey& p = keys[i];
    std::uint64_t h = (p.hi ^ (p.lo * 0x9E3779B97F4A7C15ull)) * 0xC2B2AE3D27D4EB4Full;
    std::size_t slot = static_cast<std::size_t>(h >> 17) & (slots - 1);
    while (table[slot] != UINT32_MAX && !(group_key[table[slot]] == p))
      slot = (slot + 1) & (slots - 1);
    if (table[slot] == UINT32_MAX) {
      if (group_key.size() >= max_groups) return false;
      table[slot] = static_cast<std::uint32_t>(group_key.size());
      group_key.push_back(p);
    }
    group_of[i] = table[slot];
  }
  const std::size_t groups = group_key.size();
  struct Distinct {
    PackedKey key;
    std::uint32_t group;
  };
  BigVector<Distinct> distinct(groups);
  for (std::size_t g = 0; g < groups; ++g)
    distinct[g] = {group_key[g], static_cast<std::uint32_t>(g)};
  std::sort(distinct.begin(), distinct.end(),
            [](const Distinct& a, const Distinct& b) { return a.key < b.key; });
  BigVector<std::uint32_t> rank(groups);
  for (std::size_t r = 0; r < groups; ++r) rank[distinct[r].group] = static_cast<std::uint32_t>(r);
  for (std::uint32_t& g : group_of) g = rank[g];

  out.group_start.assign(groups + 1, 0);
  for (std::uint32_t g : group_of) ++out.group_start[g + 1];
  for (std::size_t g = 0; g < groups; ++g) out.group_start[g + 1] += out.group_start[g];
  out.by_key.resize(n);
  BigVector<std::uint32_t> next(out.group_start.begin(), out.group_start.end() - 1);
  for (std::size_t i = 0; i < n; ++i)
    out.by_key[next[group_of[i]]++] = static_cast<std::uint32_t>(i);
  return true;
}

namespace {

// A digit of the radix sort: DIGIT_BITS bits of one of a key's two words.
constexpr int DIGIT_BITS = 11;
constexpr std::uint64_t DIGIT_MASK = (std::uint64_t{1} << DIGIT_BITS) - 1;
constexpr std::size_t BUCKETS = std::size_t{1} << DIGIT_BITS;
struct Digit {
  bool high_word;
  int shift;
};
std::size_t digit_of(const PackedKey& k, Digit d) {
  return static_cast<std::size_t>(((d.high_word ? k.hi : k.lo) >> d.shift) & DIGIT_MASK);
}
// Keys at most this many are sorted by comparison.
constexpr std::size_t FEW_KEYS = 64;

// Sorts the len keys at a (at most IN_CACHE) by digits[0 .. d) (the most
// significant last), with the len keys at b as room. Keys equal in these
// digits keep their order. A digit that is the same in all the keys needs
// no pass.
void sort_keys(PackedKey* a, PackedKey* b, std::size_t len, const Digit* digits, std::size_t d) {
  if (len <= FEW_KEYS || d == 0) {
    // Keys equal in these digits are put in the order of the bits below
    // them, their list positions.
    std::sort(a, a + len);
    return;
  }
  // Every digit's counts in one pass.
  std::vector<std::uint32_t> counts(d * BUCKETS, 0);
  for (std::size_t i = 0; i < len; ++i)
    for (std::size_t k = 0; k < d; ++k) ++counts[k * BUCKETS + digit_of(a[i], digits[k])];
  PackedKey* from = a;
  PackedKey* to = b;
  for (std::size_t k = 0; k < d; ++k) {
    std::uint32_t* c = counts.data() + k * BUCKETS;
    if (c[digit_of(from[0], digits[k])] == len) continue;
    std::uint32_t start = 0;
    for (std::size_t x = 0; x < BUCKETS; ++x) start += std::exchange(c[x], start);
    for (std::size_t i = 0; i < len; ++i) to[c[digit_of(from[i], digits[k])]++] = from[i];
    std::swap(from, to);
  }
  if (from != a) std::copy(from, from + len, a);
}

// Keys that differ only in their list positions, put back in the order of
// those positions: a deal in place keeps no order among them.
void order_equal_keys(PackedKey* a, std::size_t len) {
  for (std::size_t i = 0; i < len;) {
    std::size_t j = i + 1;
    while (j < len && a[j].hi == a[i].hi && a[j].lo >> INDEX_BITS == a[i].lo >> INDEX_BITS) ++j;
    if (j - i > 1) std::sort(a + i, a + j);
    i = j;
  }
}

// Deals the len keys at a out by digit top, in place, swapping each key
// straight into its place: keys of digit x then lie from start[x] to
// start[x + 1] (start holds BUCKETS + 1 places).
void deal_in_place(PackedKey* a, std::size_t len, Digit top, std::uint32_t* start) {
  std::fill(start, start + BUCKETS + 1, 0);
  for (std::size_t i = 0; i < len; ++i) ++start[digit_of(a[i], top) + 1];
  for (std::size_t x = 0; x < BUCKETS; ++x) start[x + 1] += start[x];
  // A digit the same in all the keys moves none of them.
  const std::size_t first = digit_of(a[0], top);
  if (start[first + 1] - start[first] == len) return;
  std::array<std::uint32_t, BUCKETS> next{};
  std::copy(start, start + BUCKETS, next.begin());
  for (std::size_t x = 0; x < BUCKETS; ++x) {
    while (next[x] < start[x + 1]) {
      PackedKey k = a[next[x]];
      for (std::size_t to = digit_of(k, top); to != x; to = digit_of(k, top))
        std::swap(k, a[next[to]++]);
      a[next[x]++] = k;
    }
  }
}

// Sorts the len keys at a in place by digits[0 .. d) (the most significant
// last), with room for IN_CACHE keys: dealt out digit by digit from the most
// significant until the runs fit in the cache beside the room.
void sort_keys_in_place(PackedKey* a, std::size_t len, const Digit* digits, std::size_t d,
                        PackedKey* room) {
  if (len <= IN_CACHE || d == 0) {
    sort_keys(a, room, len, digits, d);
    order_equal_keys(a, len);
    return;
  }
  std::array<std::uint32_t, BUCKETS + 1> start{};
  deal_in_place(a, len, digits[d - 1], start.data());
  for (std::size_t x = 0; x < BUCKETS; ++x)
    if (start[x + 1] > start[x])
      sort_keys_in_place(a + start[x], start[x + 1] - start[x], digits, d - 1, room);
}

// Puts keys in key order, equal keys in the order they come (the list
// position in the low bits of lo makes every key different): a radix sort
// of the 100 key bits, 11 bits a digit. A digit whose bits are the same in
// every key needs no pass, and names share most of theirs (".ZIP", the
// length): varying_hi and varying_lo have a bit set where some keys differ.
// Up to IN_CACHE keys are sorted with scratch (as many keys as keys) as
// room; a longer list is sorted in place, with no scratch: dealt out by its
// most significant digit, the runs then sorted on both processors.
void radix_sort(BigArray<PackedKey>& keys, BigArray<PackedKey>& scratch, std::uint64_t varying_hi,
                std::uint64_t varying_lo) {
  std::array<Digit, 10> digits{};
  std::size_t count = 0;
  for (int shift = INDEX_BITS; shift < 64; shift += DIGIT_BITS)
    if ((varying_lo >> shift & DIGIT_MASK) != 0) digits[count++] = {false, shift};
  for (int shift = 0; shift < 64; shift += DIGIT_BITS)
    if ((varying_hi >> shift & DIGIT_MASK) != 0) digits[count++] = {true, shift};
  if (count == 0) return;
  const std::size_t n = keys.size();
  if (n <= IN_CACHE) {
    sort_keys(keys.data(), scratch.data(), n, digits.data(), count);
    return;
  }
  // The first deal over the whole list, here; the runs go to both
  // processors, cut where about half of the keys lie on either side.
  PackedKey* a = keys.data();
  std::vector<std::uint32_t> start(BUCKETS + 1);
  deal_in_place(a, n, digits[count - 1], start.data());
  const std::size_t middle = static_cast<std::size_t>(
      std::upper_bound(start.begin(), start.end(), static_cast<std::uint32_t>(n / 2)) -
      start.begin() - 1);
  run_in_two_parts(
      [&](int part) {
        std::vector<PackedKey> room(IN_CACHE);
        const std::size_t from = part == 0 ? 0 : middle;
        const std::size_t to = part == 0 ? middle : BUCKETS;
        for (std::size_t x = from; x < to; ++x)
          if (start[x + 1] > start[x])
            sort_keys_in_place(a + start[x], start[x + 1] - start[x], digits.data(), count - 1,
                               room.data());
      },
      n >= SHARE_MIN);
}
}  // namespace

void group_by_sorting(BigArray<PackedKey>& keys, BigArray<PackedKey>& scratch, MemoryWarmer* warmer,
                      Grouping& out) {
  const std::size_t n = keys.size();
  std::uint64_t all_hi = ~std::uint64_t{0}, any_hi = 0, all_lo = ~std::uint64_t{0}, any_lo = 0;
  for (std::size_t i = 0; i < n; ++i) {
    PackedKey& k = keys[i];
    k.lo = k.lo << INDEX_BITS | i;
    all_hi &= k.hi;
    any_hi |= k.hi;
    all_lo &= k.lo;
    any_lo |= k.lo;
  }
  if (n < RADIX_MIN)
    std::sort(keys.begin(), keys.end());
  else
    radix_sort(keys, scratch, all_hi ^ any_hi, all_lo ^ any_lo);
  // The second array goes back first, so that the grouping takes its
  // memory; not before it has been filled in.
  if (warmer != nullptr) warmer->wait();
  scratch.release();
  const std::uint64_t index_mask = (std::uint64_t{1} << INDEX_BITS) - 1;
  out.by_key.resize(n);
  out.group_start.clear();
  out.group_start.reserve(n + 1);
  for (std::size_t i = 0; i < n; ++i) {
    if (i == 0 || keys[i].hi != keys[i - 1].hi ||
        keys[i].lo >> INDEX_BITS != keys[i - 1].lo >> INDEX_BITS)
      out.group_start.push_back(static_cast<std::uint32_t>(i));
    out.by_key[i] = static_cast<std::uint32_t>(keys[i].lo & index_mask);
  }
  out.group_start.push_back(static_cast<std::uint32_t>(n));
  keys.release();
}

}  // namespace koram::sort_detail
