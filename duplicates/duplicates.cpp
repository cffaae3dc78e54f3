/*
 * Finds the other files with the content of a given one and tells for each whether its area's list
 * has an entry of that name. duplicates_of takes the matches from the content index and asks
 * AreaListings about each name; duplicate_line and duplicate_lines turn the result into text, and
 * show_duplicates puts it in a window for the highlighted file. An AreaListings keeps each list it
 * reads from disk, so its answers for those areas reflect the first reading.
 */
#include "duplicates/duplicates.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "config/configuration.h"
#include "dialog/messages.h"
#include "file_list/list_reader.h"
#include "file_list/locator.h"
#include "platform/files/dos_path.h"
#include "platform/files/file_error.h"
#include "platform/files/text.h"
#include "platform/terminal/console.h"
#include "platform/terminal/window.h"

namespace koram {

namespace {

// The window of key W: where it stands and how many files it lists.
constexpr int WINDOW_ROW = 4;
constexpr int WINDOW_COL = 1;
constexpr int WINDOW_WIDTH = 76;
constexpr std::size_t MOST_ROWS = 12;

// An entry's name: its name column without the trailing blanks, lower-cased.
std::string entry_key(const file_entry& entry) {
  // The entry must have at least one line. The newline goes first, since blanks before it are not
  // trailing while it stands there.
  std::string name(name_column(entry.lines[0]));
  remove_newline(name);
  trim_trailing_blanks(name);
  return lower_case(name);
}

// The names of the entries of the list file at a DOS path; a list that
// cannot be read has none.
std::set<std::string> names_on_disk(std::string_view dos_path) {
  std::set<std::string> names;
  std::string host;
  int err = 0;
  // Each failure here gives an empty set, which callers see as "not listed" and not as an error.
  if (!translate_path(dos_path, host, err)) return names;
  std::ifstream in(host, std::ios::binary);
  if (!in) return names;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  FileList list;
  if (!read_file_list(bytes, list).ok) return names;
  for (const file_entry& e : list.entries) names.insert(entry_key(e));
  return names;
}

// A text cut to fit width columns, its end kept (a path keeps its name).
std::string fit_end(const std::string& text, std::size_t width) {
  // width must be at least 3, or the unsigned subtraction wraps. With width 43 a path of 50
  // characters becomes the dots and its last 40 characters.
  if (text.size() <= width) return text;
  return "..." + text.substr(text.size() - (width - 3));
}

}  // namespace

AreaListings::AreaListings(const AreaTable& areas, const OpenList* open, int open_area)
    : areas_(areas), open_(open), open_area_(open_area) {}

bool AreaListings::listed(int area_number, std::string_view name) {
  // Area 1 is index 0. An open_area_ of -1 matches no index that passes the range check.
  const int index = area_number - 1;
  if (index < 0 || index >= areas_.count()) return false;
  const std::string key = lower_case(name);
  if (open_ != nullptr && index == open_area_) {
    return std::any_of(open_->list.entries.begin(), open_->list.entries.end(),
                       [&](const file_entry& e) { return entry_key(e) == key; });
  }
  auto it = read_.find(index);
  // A list that could not be read is kept as an empty set too, so it is not tried again while this
  // object lives.
  if (it == read_.end()) it = read_.emplace(index, names_on_disk(areas_.at(index).list_file)).first;
  return it->second.count(key) != 0;
}

std::vector<Duplicate> duplicates_of(ContentIndex& index, const std::string& host_path,
                                     AreaListings& listed, std::string& why, int area,
                                     std::string_view dos_path) {
  std::vector<Duplicate> found;
  std::vector<IndexedFile> same = index.same_content(host_path, why, area, dos_path);
  // The first is the file itself.
  for (std::size_t i = 1; i < same.size(); ++i) {
    Duplicate d;
    // The name is looked up before the move below, which may leave same[i] without it.
    d.listed = listed.listed(same[i].area, same[i].name);
    d.file = std::move(same[i]);
    found.push_back(std::move(d));
  }
  return found;
}

std::string duplicate_line(const Duplicate& d) {
  return "Same content: area " + std::to_string(d.file.area) + ", " + d.file.name +
         (d.listed ? " (listed)" : " (not listed)");
}

std::vector<std::string> duplicate_lines(const std::vector<Duplicate>& found, std::size_t most) {
  std::vector<std::string> lines;
  if (most == 0) return lines;
  // The closing count takes one of the places: with 5 found and most 3, two are named and the
  // third line says "and 3 more".
  const bool cut = found.size() > most;
  const std::size_t shown = cut ? most - 1 : found.size();
  for (std::size_t i = 0; i < shown; ++i) lines.push_back(duplicate_line(found[i]));
  if (cut) lines.push_back("and " + std::to_string(found.size() - shown) + " more");
  return lines;
}

void show_duplicates(const OpenList& open_list, const AreaTable& areas, int area) {
  const std::string index_file = index_path();
  struct stat st {};
  // lstat does not follow a link, so this asks only whether the name is there. A missing index
  // gets its own message before an open is tried.
  if (::lstat(index_file.c_str(), &st) != 0) {
    report_error(NO_CONTENT_INDEX, "", false);
    return;
  }
  std::string dos_path;
  std::string host;
  // ENOENT serves when locate_file fails: absolute_host_path is then not called and cannot set
  // err.
  int err = ENOENT;
  if (!locate_file(open_list, areas, area, dos_path) || !absolute_host_path(dos_path, host, err)) {
    report_error(dos_path, error_text(err), false);
    return;
  }
  std::string why;
  bool busy = false;
  const std::unique_ptr<ContentIndex> index = ContentIndex::open(index_file, why, &busy);
  if (!index) {
    report_error(busy ? INDEX_IN_USE : "The content index cannot be opened", why, false);
    return;
  }
  // area is an index from 0 here, while the area in a Duplicate counts from 1. duplicates_of is
  // given no area number, so this search does not record the file.
  AreaListings listed(areas, &open_list, area);
  const std::vector<Duplicate> found = duplicates_of(*index, host, listed, why);
  const std::string name = host.substr(host.rfind('/') + 1);
  if (found.empty()) {
    // An empty result has two meanings, and why tells them apart: text in it means the index
    // failed, none means the file has no duplicate.
    if (!why.empty())
      report_error("The content index cannot answer", why, false);
    else
      report_error("No other file has the content of " + name, "", false);
    return;
  }
  const std::size_t rows = std::min(found.size(), MOST_ROWS);
  const bool cut = found.size() > MOST_ROWS;
  const int height = static_cast<int>(rows) + 2;
  Window w(WINDOW_ROW, WINDOW_COL, WINDOW_WIDTH, height, colour_status(), colour_status(),
           Border::single_line, true);
  w.title_top("[ Same content as " + name + " ]", Align::left, colour_status());
  w.title_bottom("Press a key...", Align::right, colour_status());
  w.put(0, 1, "Area  Name          Listed  Path");
  // The head of a row takes 4+2+12+2+6+2 = 28 columns from column 1 on; the path gets 76-33 = 43.
  // A change to the format below has to be matched here and in the header line.
  const std::size_t path_width = static_cast<std::size_t>(WINDOW_WIDTH) - 33;
  for (std::size_t i = 0; i < rows; ++i) {
    const int row = static_cast<int>(i) + 1;
    // With 15 found, eleven are shown and row 12 says "and 4 more".
    if (cut && i + 1 == rows) {
      w.put(row, 1, "and " + std::to_string(found.size() - i) + " more");
      break;
    }
    const Duplicate& d = found[i];
    char head[40];
    std::snprintf(head, sizeof head, "%4d  %-12.12s  %-6s  ", d.file.area, d.file.name.c_str(),
                  d.listed ? "yes" : "no");
    w.put(row, 1, head + fit_end(d.file.dos_path, path_width));
  }
  read_key();
}

}  // namespace koram
