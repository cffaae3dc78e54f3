// The order of the exchange procedure (see sort.cpp), built directly.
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
#include "file_list/sort_permutation.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "file_list/packed_key.h"
#include "file_list/sort_grouping.h"
#include "file_list/sort_key.h"
#include "platform/machine/both_processors.h"

namespace koram::sort_detail {

namespace {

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

}  // namespace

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

}  // namespace koram::sort_detail
