// Files with the same content as a given one, found through the content
// index (koram.db), each with whether its area's list has an entry for it:
// for the unattended import's question whether a new file is already in an
// area, for the question of key A, and for key W of the file area screen,
// which shows the highlighted file's duplicates in a window.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_table.h"
#include "content_index/content_index.h"
#include "file_list/file_list.h"

namespace koram {

// What key W says when there is no koram.db to look in.
constexpr std::string_view NO_CONTENT_INDEX = "No content index; run koram --index";

// Whether an area's list has an entry of a name (compared without regard to
// case). The area being worked on is asked in its open list as it stands,
// entries not saved yet among them; every other area's list is read from its
// file once and kept.
class AreaListings {
 public:
  // open_area: the index in areas of the area whose list open holds; -1
  // for none.
  AreaListings(const AreaTable& areas, const OpenList* open, int open_area);
  // area_number counts from 1; a number outside the table has no entries.
  bool listed(int area_number, std::string_view name);

 private:
  const AreaTable& areas_;
  const OpenList* open_;
  int open_area_;
  std::map<int, std::set<std::string>> read_;  // by area index: lower-cased names
};

// One file of the same content.
struct Duplicate {
  IndexedFile file;
  bool listed = false;
};

// The other files whose content is that of the file at host_path, in the
// index's order (area, then name). Empty when there are none, or with why
// set when the index could not answer. With an area (a number from 1) and
// the file's DOS path, the file is recorded in the index as well.
std::vector<Duplicate> duplicates_of(ContentIndex& index, const std::string& host_path,
                                     AreaListings& listed, std::string& why, int area = 0,
                                     std::string_view dos_path = {});

// A line that names one duplicate: "Same content: area 3, NAME.ZIP (listed)".
std::string duplicate_line(const Duplicate& d);

// The lines that name duplicates, at most most of them; when there are more,
// the last says how many others there are ("and 4 more").
std::vector<std::string> duplicate_lines(const std::vector<Duplicate>& found, std::size_t most);

// Key W: the highlighted file's duplicates in a window (area, name, whether
// listed), or a message when there is no index, the file is not on disk or
// nothing else holds its content. The index is never made here.
void show_duplicates(const OpenList& open_list, const AreaTable& areas, int area);

}  // namespace koram
