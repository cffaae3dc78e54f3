/*
 * Turns an entry's first line into the path of its file. FileLocator::find cuts out the name,
 * tries the area's own directory, and only on a miss reads FA<n>.TXT line by line, with present
 * answering from remembered directory listings. locate_file does this for the highlighted entry
 * with a locator of its own, while area_directory reads the same list to fetch a directory by
 * number.
 */
#include "file_list/locator.h"

#include <cerrno>
#include <utility>

#include "areas/area_table.h"
#include "dialog/in_use.h"
#include "file_list/file_list.h"
#include "platform/files/dos_file.h"
#include "platform/files/find_file.h"
#include "platform/files/text.h"
#include "platform/files/text_reader.h"
#include "platform/terminal/list_view.h"

namespace koram {

namespace {

// Opens FA<n>.TXT shared, denying other writers, waiting while another
// program holds it. False when it cannot be opened or the wait is broken off.
bool open_fa_list(const AreaTable& areas, int area, DosFile& file) {
  const std::string path = fa_list_path(areas, area);
  return open_waiting(file, path, Access::read, Share::deny_write, "read");
}

// The next directory line of an open FA<n>.TXT, newline removed; false at
// the end of the list.
bool next_directory_line(TextReader& reader, std::string& line) {
  // The length is tested while the newline is still there: "x" with its newline has two characters
  // and counts, a lone newline has one and ends the list.
  if (!reader.gets(line, FA_LINE_READ) || line.size() < 2) return false;
  remove_newline(line);
  return true;
}

}  // namespace

std::string fa_list_path(const AreaTable& areas, int area) {
  // area counts from 0 and the file names from 1, so index 2 gives FA3.TXT. No separator is added:
  // bbs_dir must already end in one.
  return areas.location.bbs_dir + "FA" + std::to_string(area + 1) + ".TXT";
}

std::string_view name_column(std::string_view first_line) {
  std::string_view name = first_line.substr(NAME_COLUMN, NAME_WIDTH);
  return name.substr(0, std::min(name.find('\n'), name.size()));
}

bool plain_name(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  // Trailing blanks are gone by now, so a padded ".." is caught as well.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("\\/:*?") == std::string_view::npos;
}

bool FileLocator::find(std::string_view first_line, std::string& full_path, std::int64_t* size) {
  const std::string_view name = name_column(first_line);
  const std::string directory(areas_.at(area_).path);
  full_path = directory;
  full_path.append(name);
  trim_trailing_blanks(full_path);
  // full_path already holds the primary location, so a refused name still reports it.
  if (!plain_name(name)) return false;
  const std::string file_name = full_path.substr(directory.size());
  if (present(directory, file_name, size)) return true;
  if (!fa_usable_) return false;

  DosFile file;
  if (!open_fa_list(areas_, area_, file)) {
    fa_usable_ = false;
    return false;
  }
  TextReader reader(file);
  std::string line;
  while (next_directory_line(reader, line)) {
    // Needed for joining the name, and it makes "E:\CD2" and "E:\CD2\" share one key in listings_.
    end_with_backslash(line);
    if (present(line, file_name, size)) {
      full_path = line + file_name;
      return true;
    }
  }
  return false;
}

bool FileLocator::present(const std::string& directory, const std::string& file_name,
                          std::int64_t* size) {
  // The key is added before the search, so a directory where nothing was found is remembered as
  // empty and not searched again. Files that appear later are not seen by this locator.
  auto [at, added] = listings_.try_emplace(directory);
  if (added) {
    // One directory search lists the ordinary files with their sizes.
    FindFile find;
    if (find.first(directory + "*.*")) {
      do {
        at->second.exact.try_emplace(find.data().name, find.data().size);
        // try_emplace keeps the first of several names that differ only in case.
        at->second.any_case.try_emplace(lower_case(find.data().name), find.data().size);
      } while (find.next());
    }
  }
  // The name as written wins over another that differs only in case, as it
  // does when the file is opened.
  const Listing& listing = at->second;
  auto found = listing.exact.find(file_name);
  if (found == listing.exact.end()) {
    found = listing.any_case.find(lower_case(file_name));
    if (found == listing.any_case.end()) return false;
  }
  if (size != nullptr) *size = found->second;
  return true;
}

bool locate_file(const OpenList& open_list, const AreaTable& areas, int area,
                 std::string& full_path) {
  const std::int32_t selected = open_list.view.selected;
  const auto index = static_cast<std::size_t>(selected);
  // The sign is tested on selected itself, since the cast turns -1 into a huge index.
  if (selected < 0 || index >= open_list.list.entries.size()) {
    full_path = std::string(areas.at(area).path);
    return false;
  }
  FileLocator locator(areas, area);
  return locator.find(open_list.list.entries[index].lines[0], full_path);
}

bool area_directory(const AreaTable& areas, int area, int k, std::string& directory) {
  if (k <= 0) {
    directory = std::string(areas.at(area).path);
    return true;
  }
  DosFile file;
  if (!open_fa_list(areas, area, file)) return false;
  TextReader reader(file);
  for (int i = 1; i <= k; ++i) {
    // directory doubles as the read buffer, so after a false here its text is not the k-th
    // directory.
    if (!next_directory_line(reader, directory)) return false;
  }
  end_with_backslash(directory);
  return true;
}

}  // namespace koram
