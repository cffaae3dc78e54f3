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
// Instead of doing the n(n-1)/2 comparisons, the result is built directly:
//
// 1. Gather the entries into groups of equal keys, the groups in key order
//    and each group's members in list order: by a hash table and a counting
//    sort when keys repeat a lot (dates), else by one sort of keys and
//    positions (names, or dates that turn out to differ).
// 2. A group changes only when a member is added at its end (when the
//    procedure reaches that member) or when it turns by one (each time the
//    procedure reaches an entry whose key sorts before the group's). So the
//    group's history is: add m1, turn c1 times, add m2, turn c2 times, ...,
//    where ci counts the entries of earlier groups lying in the list between
//    mi and m(i+1) (after the last member: up to the end). One pass over the
//    list with prefix counts over the groups of two or more gives the ci.
// 3. The group's final order follows from that history by running it
//    backwards on a ring of its final places: the cursor (the group's first
//    place) steps back ci places, and the member added last sits just before
//    the cursor; it takes that place, which leaves the ring. Finding the
//    k-th remaining place is a Fenwick search.
//
// Each step is O(log n), so the whole sort is O(n log n). The tests check it
// against the exchange procedure itself on lists with many equal keys.
#include "filelist/sort.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include "config/configuration.h"
#include "dialog/messages.h"
#include "platform/big_memory.h"
#include "platform/both_processors.h"
#include "platform/console.h"
#include "platform/list_view.h"
#include "platform/text.h"
#include "platform/window.h"

namespace koram {

namespace {

// A sort key with letters folded to capitals; a shorter key is lower at the
// place where it ended than any character.
struct SortKey {
  std::array<unsigned char, 12> bytes{};
  std::uint8_t length = 0;
};

unsigned char fold(char c) { return static_cast<unsigned char>(ascii_upper(c)); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

SortKey make_key(std::string_view line, SortOrder order) {
  SortKey key;
  if (order == SortOrder::file_name) {
    std::size_t n = std::min(line.size(), NAME_WIDTH);
    for (std::size_t i = 0; i < n; ++i) key.bytes[i] = fold(line[i]);
    key.length = static_cast<std::uint8_t>(n);
    return key;
  }
  // Year, month, day of the date text mm-dd-yy. The two-digit year turns on
  // a pivot: 00..79 are 2000..2079 and sort after 80..99. A year that is not
  // two digits sorts among the 1900s.
  bool y2k = line.size() > 30 && is_digit(line[29]) && is_digit(line[30]) && line[29] < '8';
  key.bytes[0] = y2k ? '2' : '1';
  key.bytes[1] = y2k ? '0' : '9';
  key.length = 2;
  static constexpr std::size_t columns[] = {29, 30, 25, 23, 24, 28, 26, 27};
  for (std::size_t c : columns) {
    if (c >= line.size()) break;
    key.bytes[key.length++] = fold(line[c]);
  }
  return key;
}

int compare(const SortKey& a, const SortKey& b) {
  std::size_t n = std::min(a.length, b.length);
  for (std::size_t i = 0; i < n; ++i)
    if (a.bytes[i] != b.bytes[i]) return a.bytes[i] < b.bytes[i] ? -1 : 1;
  return a.length == b.length ? 0 : a.length < b.length ? -1 : 1;
}

std::string_view first_line(const file_entry& e) {
  return e.lines.empty() ? std::string_view() : e.lines[0];
}

// Counts over positions 0 .. n-1 with prefix sums and a search for the k-th
// counted position. The tree is padded to a power of two so that the search
// needs no bound test and runs without branches on the data.
class Fenwick {
 public:
  void reset(std::size_t n, int fill) {
    top_ = 1;
    while (top_ < n) top_ *= 2;
    tree_.assign(top_ + 1, 0);
    if (fill == 0) return;
    for (std::size_t i = 1; i <= top_; ++i) {
      if (i <= n) tree_[i] += fill;
      std::size_t parent = i + (i & (~i + 1));
      if (parent <= top_) tree_[parent] += tree_[i];
    }
  }
  void add(std::size_t pos, int delta) {
    for (std::size_t i = pos + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
  }
  // Sum over positions below pos.
  int prefix(std::size_t pos) const {
    int s = 0;
    for (std::size_t i = pos; i > 0; i -= i & (~i + 1)) s += tree_[i];
    return s;
  }
  // The position holding the k-th count (from 0); there must be one.
  std::size_t find(int k) const {
    std::size_t pos = 0;
    for (std::size_t step = top_; step > 0; step /= 2) {
      int v = tree_[pos + step];
      std::size_t take = std::size_t{0} - static_cast<std::size_t>(v <= k);  // all ones or 0
      pos += step & take;
      k -= v & static_cast<int>(take);
    }
    return pos;
  }

 private:
  BigVector<int> tree_;
  std::size_t top_ = 1;
};

// Counts over places 0 .. n-1 with prefix sums, for many additions: each
// level counts 64 places of the level below in one place, so an addition
// touches one count a level and a prefix sum adds at most 63 neighbouring
// counts a level.
class PrefixCounts {
 public:
  explicit PrefixCounts(std::size_t n) {
    do {
      levels_.emplace_back((n + 63) / 64 * 64, 0);
      n = (n + 63) / 64;
    } while (n > 1);
  }
  // Every count back to 0.
  void clear() {
    for (BigVector<int>& level : levels_) std::fill(level.begin(), level.end(), 0);
  }
  void add(std::size_t pos, int amount = 1) {
    for (BigVector<int>& level : levels_) {
      level[pos] += amount;
      pos /= 64;
    }
  }
  // Sum over places below pos.
  int prefix(std::size_t pos) const {
    int s = 0;
    for (const BigVector<int>& level : levels_) {
      const int* counts = level.data();
      for (std::size_t i = pos / 64 * 64; i < pos; ++i) s += counts[i];
      pos /= 64;
    }
    return s;
  }

 private:
  std::vector<BigVector<int>> levels_;
};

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

PackedKey pack(const SortKey& k, bool descending) {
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
std::uint64_t fold_eight(std::uint64_t x) {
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
PackedKey pack_key(std::string_view line, SortOrder order, bool descending) {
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

// Lists at least this long share the work of a sort's steps between
// both processors.
constexpr std::size_t SHARE_MIN = std::size_t{1} << 16;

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

// Keys at most this many are sorted digit by digit from the least
// significant while they stay in the cache, the keys and the room beside
// them; longer runs are first dealt out by their most significant digit.
constexpr std::size_t IN_CACHE = 16384;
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

// When most keys differ (names): one sort of the keys with the list position
// in their low bits (see radix_sort for scratch); keys and scratch are used
// up. warmer, when not null, may still be filling in their memory.
// Only for fewer than 2^28 entries.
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

}  // namespace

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

namespace {

// Where the groups are cut in two for both processors: the first group that
// starts past the middle of the list, so the groups before it hold about
// half of the entries.
std::size_t middle_group(const BigVector<std::uint32_t>& group_start) {
  const std::uint32_t middle = group_start.back() / 2;
  return static_cast<std::size_t>(
      std::upper_bound(group_start.begin(), group_start.end() - 1, middle) - group_start.begin());
}

// An entry that asks for its count, dealt out to its range: the entries
// of a range are dealt as their codes alone, and those that ask have this
// beside them, in the same order.
struct Asking {
  std::uint32_t place;  // its place in by_key
  int below;            // entries before it in lower ranges
};

// Step 2 of the sort (see permutation): for each entry of a group of two or
// more but its first member, the entries of earlier groups that lie before
// it in the list, put at the entry's place in by_key. Each entry counts in
// place bucket(g) of its group g, the number of groups of two or more up to
// g, and those entries ask for the count below their own. Those places are
// too many for their counts to stay in the cache, so they are cut into
// ranges of RANGE_PLACES: one pass over the list counts whole ranges and
// deals the entries out range by range, each range keeping list order; then
// each range is counted on its own, with counts that fit in the cache, both
// processors taking ranges.
BigArray<int> count_earlier(const BigVector<std::uint32_t>& by_key,
                            const BigVector<std::uint32_t>& group_start) {
  constexpr std::uint32_t RANGE_BITS = 15;
  constexpr std::uint32_t RANGE_PLACES = std::uint32_t{1} << RANGE_BITS;
  const std::size_t n = by_key.size();
  const std::size_t groups = group_start.size() - 1;
  // Each entry's bucket times two, plus one when its group has two or more
  // members, put in place group by group; for those, the place in by_key.
  // The entries of each range, and those of them that ask, are counted on
  // the way. Both processors take half of the groups, the second starting
  // from the buckets of the first. The work arrays take 10 bytes an entry and
  // 8 more for each that asks: for names, where few entries ask, less than
  // the 16 bytes an entry that the keys gave back. The counts come last, once
  // the arrays of the pass are given back.
  BigArray<std::uint32_t> code(n);
  BigArray<std::uint32_t> place(n);
  const bool both = n >= SHARE_MIN;
  const std::size_t group_split = middle_group(group_start);
  std::uint32_t shared_before_split = 0;
  for (std::size_t g = 0; g < group_split; ++g)
    shared_before_split += group_start[g + 1] - group_start[g] > 1 ? 1 : 0;
  struct RangeSizes {
    std::vector<std::uint32_t> entries, asking;
  };
  std::array<RangeSizes, 2> range_size;
  run_in_two_parts(
      [&](int part) {
        RangeSizes& sizes = range_size[part];
        std::uint32_t shared = part == 0 ? 0 : shared_before_split;
        for (std::size_t g = part == 0 ? 0 : group_split; g < (part == 0 ? group_split : groups);
             ++g) {
          const std::uint32_t size = group_start[g + 1] - group_start[g];
          if (size > 1) ++shared;
          const std::size_t range = shared >> RANGE_BITS;
          if (range >= sizes.entries.size()) {
            sizes.entries.resize(range + 1, 0);
            sizes.asking.resize(range + 1, 0);
          }
          sizes.entries[range] += size;
          sizes.asking[range] += size - 1;
          // The first member only counts: the turns after it are taken
          // while the group has one member, so they change nothing.
          code[by_key[group_start[g]]] = shared << 1;
          for (std::uint32_t k = group_start[g] + 1; k < group_start[g + 1]; ++k) {
            code[by_key[k]] = shared << 1 | 1;
            place[by_key[k]] = k;
          }
        }
      },
      both);
  const std::size_t ranges = std::max(range_size[0].entries.size(), range_size[1].entries.size());
  std::vector<std::uint32_t> range_start(ranges + 1, 0), asking_start(ranges + 1, 0);
  for (std::size_t r = 0; r < ranges; ++r) {
    for (const RangeSizes& sizes : range_size) {
      if (r >= sizes.entries.size()) continue;
      range_start[r + 1] += sizes.entries[r];
      asking_start[r + 1] += sizes.asking[r];
    }
    range_start[r + 1] += range_start[r];
    asking_start[r + 1] += asking_start[r];
  }

  // The pass over the list: every entry dealt out to its range, and what each
  // asking entry has before it in lower ranges. Both processors take half of
  // the list, the second starting from what the first half holds.
  BigArray<std::uint16_t> dealt(n);
  BigArray<Asking> asking(asking_start[ranges]);
  const std::size_t half = n / 2;
  std::vector<std::uint32_t> first_half(ranges, 0), first_half_asking(ranges, 0);
  for (std::size_t t = 0; t < half; ++t) {
    const std::uint32_t c = code[t];
    ++first_half[c >> (RANGE_BITS + 1)];
    first_half_asking[c >> (RANGE_BITS + 1)] += c & 1;
  }
  run_in_two_parts(
      [&](int part) {
        std::vector<std::uint32_t> next(range_start.begin(), range_start.end() - 1);
        std::vector<std::uint32_t> next_asking(asking_start.begin(), asking_start.end() - 1);
        PrefixCounts in_range(ranges);
        if (part == 1) {
          for (std::size_t r = 0; r < ranges; ++r) {
            next[r] += first_half[r];
            next_asking[r] += first_half_asking[r];
            in_range.add(r, static_cast<int>(first_half[r]));
          }
        }
        for (std::size_t t = part == 0 ? 0 : half; t < (part == 0 ? half : n); ++t) {
          const std::uint32_t c = code[t];
          const std::uint32_t range = c >> (RANGE_BITS + 1);
          dealt[next[range]++] = static_cast<std::uint16_t>(c & (RANGE_PLACES * 2 - 1));
          if ((c & 1) != 0) asking[next_asking[range]++] = {place[t], in_range.prefix(range)};
          in_range.add(range);
        }
      },
      both);
  code.release();
  place.release();
  BigArray<int> earlier_before(n);

  // Each range on its own; the ranges are shared out so that each processor
  // takes about half of the entries.
  std::size_t split = 0;
  while (split < ranges && range_start[split + 1] <= n / 2) ++split;
  run_in_two_parts(
      [&](int part) {
        PrefixCounts counts(RANGE_PLACES);
        const std::size_t from = part == 0 ? 0 : split;
        const std::size_t to = part == 0 ? split : ranges;
        for (std::size_t r = from; r < to; ++r) {
          if (r > from) counts.clear();
          const Asking* ask = asking.data() + asking_start[r];
          for (std::size_t i = range_start[r]; i < range_start[r + 1]; ++i) {
            const std::uint32_t d = dealt[i];
            if ((d & 1) != 0) {
              earlier_before[ask->place] = ask->below + counts.prefix(d >> 1);
              ++ask;
            }
            counts.add(d >> 1);
          }
        }
      },
      n >= SHARE_MIN);
  return earlier_before;
}

// Groups of at most this many members are turned in place, a member at a
// time; bigger ones on the ring of step 3.
constexpr std::size_t TURN_IN_PLACE_MAX = 32;

// Step 3 (see permutation) for groups from .. to-1: the places in result of
// each group that turns are filled again.
void turn_groups(const BigVector<std::uint32_t>& group_start, const BigArray<int>& earlier_before,
                 std::size_t from, std::size_t to, BigVector<std::uint32_t>& result) {
  Fenwick ring;
  BigVector<int> turns;
  BigVector<std::uint32_t> members;
  for (std::size_t g = from; g < to; ++g) {
    const std::size_t g0 = group_start[g];
    const std::size_t s = group_start[g + 1] - g0;
    if (s == 1) continue;
    // Turns after each member: entries of earlier groups between it and the
    // next member, or after the last member up to the end of the list. The
    // first member's turns are taken by a group of one, so they count for
    // nothing (and its count was never made).
    turns.resize(s);
    turns[0] = 0;
    bool turned = false;
    for (std::size_t i = 1; i < s; ++i) {
      int here = earlier_before[g0 + i];
      int next = i + 1 < s ? earlier_before[g0 + i + 1] : static_cast<int>(g0);
      turns[i] = next - here;
      turned = turned || turns[i] != 0;
    }
    // No turns at all (a list already in order): the members keep their order.
    if (!turned) continue;
    std::uint32_t* places = result.data() + g0;
    members.assign(places, places + s);
    if (s <= TURN_IN_PLACE_MAX) {
      // A small group is built as the history goes: each member added at its
      // end, then the group turned (its first member to its end) as often
      // as the history says.
      for (std::size_t i = 0; i < s; ++i) {
        places[i] = members[i];
        const std::size_t size = i + 1;
        const std::size_t by = static_cast<std::size_t>(turns[i]) % size;
        if (by != 0) std::rotate(places, places + by, places + size);
      }
      continue;
    }
    // The history run backwards on the ring of the group's places.
    ring.reset(s, 1);
    int size = static_cast<int>(s);
    int cursor = 0;  // rank of the group's first place among those left
    for (std::size_t i = s; i-- > 0;) {
      int back = turns[i] < size ? turns[i] : turns[i] % size;
      cursor = cursor >= back ? cursor - back : cursor - back + size;
      int last = cursor == 0 ? size - 1 : cursor - 1;
      std::size_t place = ring.find(last);
      places[place] = members[i];
      ring.add(place, -1);
      if (last < cursor) --cursor;
      --size;
    }
  }
}

// Work arrays of at least this many bytes are made ready on the other
// processor while this one fills the keys.
constexpr std::size_t WARM_MIN = std::size_t{8} << 20;

// The order the list takes, in big memory (see sort_permutation).
BigVector<std::uint32_t> permutation(std::span<const file_entry> entries, SortOrder order) {
  const std::size_t n = entries.size();
  const bool descending = order == SortOrder::descending_date;

  // 1. Groups of equal keys in their final order, members in list order.
  // Names go straight to the sort: the keys, the short list's second array
  // for the sort and the long list's grouping are had now, and their fresh
  // memory is filled in on the other processor while this one computes the
  // keys.
  const bool by_sorting = n < (std::size_t{1} << INDEX_BITS) && order == SortOrder::file_name;
  const bool with_scratch = n >= RADIX_MIN && n <= IN_CACHE;
  BigArray<PackedKey> keys(n);
  BigArray<PackedKey> scratch(by_sorting && with_scratch ? n : 0);
  Grouping grouping;
  std::optional<MemoryWarmer> warmer;
  if (n * sizeof(PackedKey) >= WARM_MIN) {
    warmer.emplace();
    warmer->warm(keys.data(), keys.size() * sizeof(PackedKey));
    warmer->warm(scratch.data(), scratch.size() * sizeof(PackedKey));
    if (by_sorting) {
      grouping.by_key.reserve(n);
      grouping.group_start.reserve(n + 1);
      warmer->warm(grouping.by_key.data(), n * sizeof(std::uint32_t));
      warmer->warm(grouping.group_start.data(), (n + 1) * sizeof(std::uint32_t));
    }
  }
  for (std::size_t i = 0; i < n; ++i) keys[i] = pack_key(first_line(entries[i]), order, descending);
  if (n >= (std::size_t{1} << INDEX_BITS)) {
    group_by_hashing(keys, SIZE_MAX, grouping);  // no room for positions beside the keys
  } else if (by_sorting) {
    group_by_sorting(keys, scratch, warmer ? &*warmer : nullptr, grouping);
  } else if (!group_by_hashing(keys, n / 4, grouping)) {
    // Dates mostly repeat, so they try the hash table first.
    if (with_scratch) scratch = BigArray<PackedKey>(n);
    group_by_sorting(keys, scratch, warmer ? &*warmer : nullptr, grouping);
  }
  // Nothing may be given back while it is being filled in.
  if (warmer) warmer->wait();
  keys.release();
  scratch.release();
  const BigVector<std::uint32_t>& by_key = grouping.by_key;  // until taken over below
  const BigVector<std::uint32_t>& group_start = grouping.group_start;
  const std::size_t groups = group_start.size() - 1;

  // 2. For each entry of a group of two or more but its first member: the
  // entries of earlier groups that lie before it in the list. Only those
  // entries are given a count, and only theirs are read; it is kept at the
  // entry's place in by_key, where step 3 reads the members of a group side
  // by side.
  const BigArray<int> earlier_before =
      groups < n ? count_earlier(by_key, group_start) : BigArray<int>();

  // The order is by_key but in the groups that turn: taken over, and those
  // groups' places filled again, the groups shared out between both
  // processors by their members.
  BigVector<std::uint32_t> result = std::move(grouping.by_key);
  if (groups < n) {
    const std::size_t split = middle_group(group_start);
    run_in_two_parts(
        [&](int part) {
          turn_groups(group_start, earlier_before, part == 0 ? 0 : split,
                      part == 0 ? split : groups, result);
        },
        n >= SHARE_MIN);
  }
  return result;
}

}  // namespace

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

Key ask_sort_key() {
  Window w(10, 8, 60, 3, colour_status(), colour_status(), Border::single_line, true);
  w.put(1, 2, "Sort by <F>ilename or <A>scending, <D>escending date");
  return read_key();
}

bool sort_file_list(OpenList& open_list, std::optional<SortOrder> order, bool batch) {
  const bool asked = !order;
  if (asked) order = sort_order_for_key(ask_sort_key());
  std::optional<Window> progress;
  progress_notice(progress, batch, "Sorting files. One moment please...\n", 5, "Sorting Files...");
  if (progress) flush_screen();
  if (!order) return false;
  // The question form starts the list over at its first entry.
  list_view& view = open_list.view;
  if (asked && view.last >= 0) view = fresh_list_view(view.last);
  try {
    sort_entries(open_list.list, *order);
  } catch (const std::bad_alloc&) {
    progress.reset();
    report_error("Memory allocation error sorting files", "", batch);
    return false;
  }
  return true;
}

}  // namespace koram
