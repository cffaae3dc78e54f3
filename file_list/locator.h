// Where an entry's file lies on disk: in the area's own directory, or in one
// of the further directories listed in FA<n>.TXT in the BBS directory (n the
// area number).
//
// FA<n>.TXT: text lines, one directory each, with or without a final
// backslash, each read up to 61 characters with its newline. The list ends at
// the first line shorter than two characters (its newline counted) or at the
// end of the file. The order of the lines is the search order.
//
// A file counts as present when a directory search for exactly its path
// finds an ordinary file. The name is the entry's name column (the first 12
// characters of its first line); a name holding a path separator, a drive
// colon or a wildcard, and the names . and .., name no file of the area and
// are found nowhere.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "areas/area_table.h"
#include "file_list/file_list.h"

namespace koram {

constexpr std::size_t FA_LINE_READ = 61;

// "FA<n>.TXT" in the BBS directory of the table's location, for the area
// index.
std::string fa_list_path(const AreaTable& areas, int area);

// The name column of an entry's first line: at most 12 characters, ending
// early at the newline.
std::string_view name_column(std::string_view first_line);

// Whether a name column (trailing blanks allowed) is a plain file name that
// stays inside the directory it is appended to.
bool plain_name(std::string_view name);

// What an operation says about an entry whose name is not a plain file name,
// before the name.
constexpr std::string_view NOT_PLAIN_NAME = "Not a plain file name: ";

// Looks for files of one area. FA<n>.TXT is given up for the rest of the
// locator's life the first time it cannot be opened (missing, or the wait for
// a locked file broken off), so a pass over many entries opens a missing list
// once. Each directory is searched once in the locator's life and its
// ordinary files remembered, so a pass over many entries costs one search per
// directory instead of one per entry; a locator is meant for one pass.
class FileLocator {
 public:
  FileLocator(const AreaTable& areas, int area) : areas_(areas), area_(area) {}

  // For the entry whose first line is given: true with full_path the path it
  // was found under and size its size; false with full_path the primary
  // location (the area's path and the name).
  bool find(std::string_view first_line, std::string& full_path, std::int64_t* size = nullptr);
  bool fa_given_up() const { return !fa_usable_; }

 private:
  // Whether directory (ending in a backslash) holds an ordinary file of that
  // name, in any case.
  bool present(const std::string& directory, const std::string& file_name, std::int64_t* size);

  const AreaTable& areas_;
  int area_;
  bool fa_usable_ = true;
  // The sizes of the ordinary files of a directory, by name and by lower-case
  // name.
  struct Listing {
    std::unordered_map<std::string, std::int64_t> exact;
    std::unordered_map<std::string, std::int64_t> any_case;
  };
  std::map<std::string, Listing> listings_;
};

// The file of the highlighted entry (the view's selected) of the open list
// of area.
bool locate_file(const OpenList& open_list, const AreaTable& areas, int area,
                 std::string& full_path);

// The k-th directory of an area, ending in a backslash: k = 0 is its path,
// k >= 1 the k-th line of FA<n>.TXT. False when FA<n>.TXT cannot be opened or
// lists fewer than k directories.
bool area_directory(const AreaTable& areas, int area, int k, std::string& directory);

}  // namespace koram
