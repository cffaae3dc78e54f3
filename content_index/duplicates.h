// Files with the same content across the areas, and names that stand in more
// than one area for different content, from what the content index holds.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "content_index/content_index.h"
#include "dialog/report.h"

namespace koram {

struct DuplicateFile {
  int area = 0;
  std::string name;
  std::string dos_path;
  bool listed = false;  // the area's list has an entry of that name
};

// Files of one size and SHA-256, each a file of its own (device and inode).
struct DuplicateGroup {
  std::uint64_t size = 0;
  std::string sha256;
  std::vector<DuplicateFile> files;  // by area and name
  // What the copies beyond the first take: size x (files - 1).
  std::uint64_t wasted() const { return size * (files.size() - 1); }
};

struct SameNameFile {
  int area = 0;
  std::string dos_path;
  std::uint64_t size = 0;
  std::string sha256;
};

// A name (letter case aside) in more than one area, with different content.
struct SameName {
  std::string name;                 // upper-cased
  std::vector<SameNameFile> files;  // by area and path
};

struct DuplicateReport {
  std::vector<DuplicateGroup> groups;  // most wasted bytes first
  std::vector<SameName> same_name;     // by name
};

// The names each area's list holds (upper-cased), by area number.
using ListedNames = std::map<int, std::set<std::string>>;

// The lists of the given areas (numbers from 1), read as the file area
// screen reads them; an area whose list cannot be read lists nothing, and
// what kept it from being read goes to the reporter.
ListedNames read_listed_names(const AreaTable& areas, const std::set<int>& area_numbers,
                              Reporter& reporter);

// The report over the indexed files (each file once); listed tells whether an
// area's list has an entry for a file.
DuplicateReport find_duplicates(const std::vector<IndexedFile>& files, const ListedNames& listed);

// The report as JSON (one line and a newline) and as readable text.
std::string duplicates_json(const DuplicateReport& report);
std::string duplicates_text(const DuplicateReport& report);

}  // namespace koram
