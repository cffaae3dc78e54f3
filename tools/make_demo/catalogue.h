// The catalogue of the demo's themed areas, hand-written entries with the
// faults a real board collects, and the areas made from it or made up from
// pools of words.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_record_encode.h"
#include "tools/make_demo/demo_model.h"

namespace koram::demo {

struct Item {
  const char* name;
  const char* text;
  char archive = 0;  // 'z' ZIP, 'l' LZH, 'a' ARJ: a real archive with FILE_ID.DIZ
  int year = 0;      // the year the name or text gives away; else any of the area's
};

// The hand-written catalogues, one for each themed area.
extern const std::vector<Item> UTILS;
extern const std::vector<Item> GAMES;
extern const std::vector<Item> GRAPHICS;
extern const std::vector<Item> DOORS;
extern const std::vector<Item> PROG;
extern const std::vector<Item> TEXT;
extern const std::vector<Item> MUSIC;
extern const std::vector<Item> WINDOWS;
extern const std::vector<Item> OS2;
extern const std::vector<Item> AMIGA;
extern const std::vector<Item> NEWUP;
extern const std::vector<Item> STASH;
extern const std::vector<Item> FIDO;

// A small DOS program of random bytes, named name inside.
std::string filler_program(Random& r, std::string_view name);

// An area from a hand-written catalogue: dates within the years given, one
// entry of each kind of fault, and a few files that the list does not name.
Area catalogued(Random& r, area_record_values record, Header header, const std::vector<Item>& items,
                int first_year, int last_year, std::uint64_t size_lo, std::uint64_t size_hi,
                bool sort_by_date, std::string& err);

// Entries made up from the pools, unique in name, in date order; the
// directories are used in turn by the kind of program.
std::vector<Entry> generated(Random& r, int count, int first_year, int last_year,
                             const std::vector<std::string>& dirs, int missing_pct, int wrong_pct,
                             int offline_pct, std::set<std::string>& names);

}  // namespace koram::demo
