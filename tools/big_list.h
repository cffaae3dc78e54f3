// The text of a big generated file list, for timing: a two-line header,
// then the entries, entry i described as "Program i, version ..." so that a
// search for "Program i," finds entry i alone. Names and dates are random
// (the same on every call), sizes below 5 MB; every third entry has two
// continuation lines. About 100 bytes an entry.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

#include "file_list/file_list.h"

namespace koram {

inline std::string big_list_text(long entries) {
  std::string out = "Big area for timing batch runs\r\n\r\n";
  if (entries > 0) out.reserve(static_cast<std::size_t>(entries) * 104 + 64);
  unsigned long long seed = 12345;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(seed >> 33);
  };
  char line[160];
  for (long i = 0; i < entries; ++i) {
    unsigned r = next();
    char name[16];
    std::snprintf(name, sizeof name, "F%07ld.ZIP", (static_cast<long>(r) % 9000000) + i % 7);
    std::tm t{};
    t.tm_year = 80 + static_cast<int>(r % 45);
    t.tm_mon = static_cast<int>(r / 45 % 12);
    t.tm_mday = 1 + static_cast<int>(r / 540 % 28);
    std::snprintf(line, sizeof line, "%-12s%s  %s  Program %ld, version %u.%u of the series\r\n",
                  name, format_size_text(1000 + r % 5000000).c_str(), date_text(t).c_str(), i,
                  r % 9, r % 7);
    out += line;
    if (i % 3 == 0) {
      out += "\x02with a second line of description text\r\n";
      out +=
          "\x02"
          "and a third one\x02"
          "that ends the entry\r\n";
    }
  }
  out += '\x1a';
  return out;
}

}  // namespace koram
