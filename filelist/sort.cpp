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
// 1. Sort the entries stably by key; the runs of equal keys (groups) come
//    out in their final order, each holding its members in list order.
// 2. A group changes only when a member is added at its end (when the
//    procedure reaches that member) or when it turns by one (each time the
//    procedure reaches an entry whose key sorts before the group's). So the
//    group's history is: add m1, turn c1 times, add m2, turn c2 times, ...,
//    where ci counts the entries of earlier groups lying in the list between
//    mi and m(i+1) (after the last member: up to the end). A Fenwick tree over
//    list positions, filled group by group, gives the ci.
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
#include <new>
#include <numeric>
#include <optional>

#include "areas/list_view.h"
#include "config/configuration.h"
#include "frame/messages.h"
#include "platform/console.h"
#include "platform/window.h"

namespace koram {

namespace {

// A sort key with letters folded to capitals; a shorter key is lower at the
// place where it ended than any character.
struct SortKey {
  std::array<unsigned char, 12> bytes{};
  std::uint8_t length = 0;
};

unsigned char fold(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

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
// counted position.
class Fenwick {
 public:
  void reset(std::size_t n, int fill) {
    tree_.assign(n + 1, 0);
    if (fill == 0) return;
    for (std::size_t i = 1; i <= n; ++i) {
      tree_[i] += fill;
      std::size_t parent = i + (i & (~i + 1));
      if (parent <= n) tree_[parent] += tree_[i];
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
  // The position holding the k-th count (from 0).
  std::size_t find(int k) const {
    std::size_t pos = 0;
    std::size_t step = 1;
    while (step * 2 < tree_.size()) step *= 2;
    for (; step > 0; step /= 2) {
      if (pos + step < tree_.size() && tree_[pos + step] <= k) {
        pos += step;
        k -= tree_[pos];
      }
    }
    return pos;
  }

 private:
  std::vector<int> tree_;
};

}  // namespace

std::optional<SortOrder> sort_order_for_key(Key k) {
  switch (k) {
    case 0x2146:
    case 0x2166: return SortOrder::file_name;
    case 0x1E41:
    case 0x1E61: return SortOrder::ascending_date;
    case 0x2044:
    case 0x2064: return SortOrder::descending_date;
    default: return std::nullopt;
  }
}

int compare_sort_keys(const file_entry& a, const file_entry& b, SortOrder order) {
  return compare(make_key(first_line(a), order), make_key(first_line(b), order));
}

std::vector<std::size_t> sort_permutation(std::span<const file_entry> entries, SortOrder order) {
  const std::size_t n = entries.size();
  std::vector<SortKey> keys(n);
  for (std::size_t i = 0; i < n; ++i) keys[i] = make_key(first_line(entries[i]), order);
  const bool descending = order == SortOrder::descending_date;
  auto cmp = [&](std::size_t a, std::size_t b) {
    int c = compare(keys[a], keys[b]);
    return descending ? -c : c;
  };

  // 1. Groups of equal keys in their final order, members in list order.
  std::vector<std::size_t> by_key(n);
  std::iota(by_key.begin(), by_key.end(), std::size_t{0});
  std::stable_sort(by_key.begin(), by_key.end(),
                   [&](std::size_t a, std::size_t b) { return cmp(a, b) < 0; });

  std::vector<std::size_t> result(n);
  Fenwick earlier;  // list positions of the entries of the groups done so far
  earlier.reset(n, 0);
  Fenwick ring;
  std::vector<int> turns;
  for (std::size_t g0 = 0; g0 < n;) {
    std::size_t g1 = g0 + 1;
    while (g1 < n && cmp(by_key[g0], by_key[g1]) == 0) ++g1;
    const std::size_t s = g1 - g0;
    if (s == 1) {
      result[g0] = by_key[g0];
    } else {
      // 2. Turns after each member: entries of earlier groups between it and
      // the next member (or the end of the list).
      turns.assign(s, 0);
      const int before_all = static_cast<int>(g0);
      for (std::size_t i = 0; i < s; ++i) {
        int here = earlier.prefix(by_key[g0 + i]);
        int next = i + 1 < s ? earlier.prefix(by_key[g0 + i + 1]) : before_all;
        turns[i] = next - here;
      }
      // 3. The history run backwards on the ring of the group's places.
      ring.reset(s, 1);
      int size = static_cast<int>(s);
      int cursor = 0;  // rank of the group's first place among those left
      for (std::size_t i = s; i-- > 0;) {
        cursor = ((cursor - turns[i] % size) % size + size) % size;
        int last = (cursor + size - 1) % size;
        std::size_t place = ring.find(last);
        result[g0 + place] = by_key[g0 + i];
        ring.add(place, -1);
        if (last < cursor) --cursor;
        --size;
      }
    }
    for (std::size_t i = g0; i < g1; ++i) earlier.add(by_key[i], 1);
    g0 = g1;
  }
  return result;
}

void sort_entries(FileList& list, SortOrder order) {
  std::vector<std::size_t> perm = sort_permutation(list.entries, order);
  std::vector<file_entry> sorted;
  sorted.reserve(list.entries.size());
  // Nothing below allocates: the list is changed only once all memory is had.
  for (std::size_t p : perm) sorted.push_back(std::move(list.entries[p]));
  list.entries.swap(sorted);
}

bool sort_file_list(bool skip_question, Key key, bool batch) {
  if (!skip_question) {
    Window w(10, 8, 60, 3, colour_status(), colour_status(), Border::single_line, true);
    w.put(1, 2, "Sort by <F>ilename or <A>scending, <D>escending date");
    key = read_key();
  }
  std::optional<Window> progress;
  if (batch) {
    std::fputs("Sorting files. One moment please...\n", stdout);
    std::fflush(stdout);
  } else {
    progress.emplace(10, 30, 27, 3, colour_status(), colour_status(), Border::single_line, true);
    progress->put(1, 5, "Sorting Files...");
    flush_screen();
  }
  std::optional<SortOrder> order = sort_order_for_key(key);
  if (!order) return false;
  // The question form starts the list over at its first entry.
  if (!skip_question && file_view.last >= 0) file_view = fresh_list_view(file_view.last);
  try {
    sort_entries(file_list, *order);
  } catch (const std::bad_alloc&) {
    progress.reset();
    report_error("Memory allocation error sorting files", "", batch);
    return false;
  }
  return true;
}

}  // namespace koram
