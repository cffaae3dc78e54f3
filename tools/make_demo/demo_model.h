// The demo BBS in memory: its random numbers from a fixed seed, its dates,
// its areas and their entries as the generator plans them.
#pragma once

#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "areas/area_record_encode.h"

namespace koram::demo {

namespace fs = std::filesystem;

// splitmix64: the same numbers on every machine, unlike the distributions of
// the standard library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int between(int lo, int hi) {
    return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  bool percent(int p) { return between(0, 99) < p; }
  template <class T>
  const T& pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(between(0, static_cast<int>(items.size()) - 1))];
  }
  // Sizes spread evenly over the orders of magnitude between lo and hi.
  std::uint64_t size(std::uint64_t lo, std::uint64_t hi) {
    const double u = static_cast<double>(next() >> 11) / 9007199254740992.0;
    const double s =
        std::exp(std::log(static_cast<double>(lo)) +
                 u * (std::log(static_cast<double>(hi)) - std::log(static_cast<double>(lo))));
    return static_cast<std::uint64_t>(s);
  }
  std::string bytes(std::size_t n) {
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(next() & 0xFF);
    return out;
  }

 private:
  std::uint64_t state_;
};

struct Day {
  int year = 1995, month = 1, day = 1, hour = 12, minute = 0, second = 0;
  auto key() const { return std::tuple(year, month, day, hour, minute, second); }
  bool operator<(const Day& o) const { return key() < o.key(); }
};

Day random_day(Random& r, int first_year, int last_year);
std::tm to_tm(const Day& d);
std::time_t to_time(const Day& d);

// How an entry's description is laid out in the list.
enum class Layout {
  pieces_per_line,  // the first piece on the first line, one piece per continuation line
  two_per_line,     // two pieces on each line, behind line-break marks
  marks_in_line,    // every piece on the first line, behind line-break marks
  unmarked_long,    // one long first line without marks (wrapped when loaded)
};

// How the disk agrees with the entry.
enum class OnDisk { right, missing, wrong_size, offline };

struct Entry {
  std::string name;
  std::uint64_t size = 0;  // as listed; the file's size when it is right
  Day date;
  std::vector<std::string> pieces;
  Layout layout = Layout::pieces_per_line;
  OnDisk disk = OnDisk::right;
  std::string dir;                   // DOS directory that holds the file
  std::optional<std::string> bytes;  // real contents; sparse otherwise
  std::uint64_t disk_size = 0;       // for a wrong size
  Day disk_date;                     // for a wrong size
};

// A file on disk that the list does not name.
struct Loose {
  std::string name;
  std::string dir;
  std::uint64_t size = 0;
  Day date;
  std::optional<std::string> bytes;
};

enum class Header { none, standard, banner };

struct Area {
  area_record_values record;
  Header header = Header::none;
  std::vector<std::string> banner;
  std::vector<Entry> entries;
  std::vector<Loose> loose;
  std::string list_file;                  // DOS path of the list
  std::vector<std::string> further_dirs;  // lines of FA<n>.TXT
  bool has_list = true;
};

struct ExternalArea {
  std::string description_line;  // as written to koram.bbs
  std::string dir_line;
  std::string list_line;
  Area area;
};

// Breaks a description into pieces of at most 44 characters at blanks; a '|'
// forces a break.
std::vector<std::string> split_pieces(std::string_view text);

// The entry's lines as the BBS writes them, each ending in a newline.
std::vector<std::string> entry_lines(const Entry& e);

// The sum of the sizes an area's list gives.
std::uint64_t listed_total(const Area& a);

}  // namespace koram::demo
