#include "file_list/list_check.h"

#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "file_list/entry_field.h"
#include "file_list/list_text.h"
#include "file_list/locator.h"
#include "platform/files/directory_listing.h"
#include "platform/files/dos_path.h"
#include "platform/files/file_error.h"
#include "platform/files/text.h"

namespace koram {

namespace {

// One directory of the area as read, with its files looked up by name.
struct AreaDirectory {
  std::string dos;
  DirectoryListing listing;
  // Ordinary files by name as written and by lower-case name (the first of
  // that name in directory order), and everything else by lower-case name.
  std::unordered_map<std::string, std::size_t> exact;
  std::unordered_map<std::string, std::size_t> any_case;
  std::unordered_map<std::string, std::vector<std::size_t>> all_by_lower;
  // Whether an entry names the file, in any case.
  std::vector<bool> named;
};

void index_directory(AreaDirectory& dir) {
  const std::vector<ListedFile>& files = dir.listing.files;
  dir.named.assign(files.size(), false);
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string lower = lower_case(files[i].name);
    if (files[i].type == ListedFile::regular) {
      dir.exact.try_emplace(files[i].name, i);
      dir.any_case.try_emplace(lower, i);
    }
    dir.all_by_lower[std::move(lower)].push_back(i);
  }
}

// The ordinary file an entry's name leads to in dir, as an open would find
// it: the name as written first, then in any case.
const ListedFile* find_in(const AreaDirectory& dir, const std::string& name,
                          const std::string& lower) {
  auto at = dir.exact.find(name);
  if (at == dir.exact.end()) {
    at = dir.any_case.find(lower);
    if (at == dir.any_case.end()) return nullptr;
  }
  return &dir.listing.files[at->second];
}

// The entry's name: its name column without the trailing blanks.
std::string entry_name(const file_entry& entry) {
  std::string name(name_column(entry.lines[0]));
  remove_newline(name);
  trim_trailing_blanks(name);
  return name;
}

std::string trimmed(std::string_view text) {
  std::string out(text);
  trim_blanks(out);
  return out;
}

bool starts_with(std::string_view text, std::string_view lead) {
  return text.substr(0, lead.size()) == lead;
}

}  // namespace

bool koram_own_file(std::string_view name) {
  const std::string n = lower_case(name);
  return n == "koram.dat" || n == "koram.hlp" || n == "koram.ndx" || starts_with(n, "koram.err") ||
         starts_with(n, "koram.db") || starts_with(n, "koram-history.db");
}

void check_list_against_disk(const FileList& list, const AreaTable& areas, int area,
                             std::vector<CheckProblem>& problems,
                             std::vector<DiskFile>* seen_files) {
  const int number = area + 1;
  auto add = [&](std::string_view kind, std::string name, std::string detail) {
    problems.push_back(CheckProblem{number, std::string(kind), std::move(name), std::move(detail)});
  };

  // The area's directories, each read once: one listed twice (in FA<n>.TXT
  // as well) is looked at the first time.
  std::vector<AreaDirectory> dirs;
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
  int fa_directories = 0;
  std::string dos;
  for (int k = 0; area_directory(areas, area, k, dos); ++k) {
    if (k > 0) ++fa_directories;
    AreaDirectory dir;
    dir.dos = dos;
    int err = 0;
    if (!list_directory(dos, true, dir.listing, err)) {
      add(CHECK_UNREADABLE, dos, "directory: " + error_text(err));
      continue;
    }
    if (!seen.insert({dir.listing.device, dir.listing.inode}).second) continue;
    index_directory(dir);
    dirs.push_back(std::move(dir));
  }

  // The list file itself is no file of the area.
  struct stat list_stat {};
  int list_err = 0;
  const bool list_known = stat_path(areas.at(area).list_file, list_stat, list_err);
  auto is_list_file = [&](const ListedFile& f) {
    return list_known && f.device == static_cast<std::uint64_t>(list_stat.st_dev) &&
           f.inode == static_cast<std::uint64_t>(list_stat.st_ino);
  };

  std::string searched = std::string(areas.at(area).path);
  if (fa_directories > 0) {
    searched += fa_directories == 1 ? std::string(" nor the directory")
                                    : " nor the " + std::to_string(fa_directories) + " directories";
    searched += " of FA" + std::to_string(number) + ".TXT";
  }

  for (const file_entry& entry : list.entries) {
    const std::string name = entry_name(entry);
    if (name.empty()) continue;
    std::string_view first = entry.lines[0];
    if (!first.empty() && first.back() == '\n') first.remove_suffix(1);
    const bool has_size = first.size() >= SIZE_COLUMN + SIZE_TEXT_WIDTH;
    const std::string_view column =
        has_size ? first.substr(SIZE_COLUMN, SIZE_TEXT_WIDTH) : std::string_view();
    const bool offline = has_size && same_ignoring_case(column, OFFLINE_SIZE_TEXT);
    if (!plain_name(name)) {
      if (!offline) add(CHECK_MISSING, name, "not a plain file name");
      continue;
    }
    const std::string lower = lower_case(name);
    const ListedFile* found = nullptr;
    bool something_there = false;
    for (AreaDirectory& dir : dirs) {
      auto all = dir.all_by_lower.find(lower);
      if (all == dir.all_by_lower.end()) continue;
      something_there = true;
      for (std::size_t i : all->second) dir.named[i] = true;
      if (found == nullptr) found = find_in(dir, name, lower);
    }
    if (offline) continue;
    if (found == nullptr) {
      // A name that leads to something that is no ordinary file is reported
      // as unreadable below.
      if (!something_there) add(CHECK_MISSING, name, "not found in " + searched);
      continue;
    }
    if (!has_size) continue;
    const std::string text =
        format_size_text(static_cast<std::uint64_t>(found->size < 0 ? 0 : found->size));
    if (text.size() == SIZE_TEXT_WIDTH && !same_ignoring_case(text, column))
      add(CHECK_SIZE, name, "listed " + trimmed(column) + ", on disk " + trimmed(text));
  }

  for (const AreaDirectory& dir : dirs) {
    const std::vector<ListedFile>& files = dir.listing.files;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const ListedFile& f = files[i];
      if (seen_files != nullptr && f.type == ListedFile::regular) {
        seen_files->push_back(
            DiskFile{f.device, f.inode, static_cast<std::uint64_t>(f.size), f.mtime_ns});
      }
      if (f.type == ListedFile::directory || koram_own_file(f.name) || is_list_file(f)) continue;
      if (f.type == ListedFile::other) {
        if (dir.named[i])
          add(CHECK_UNREADABLE, f.name, error_text(NOT_A_REGULAR_FILE) + " in " + dir.dos);
        continue;
      }
      if (f.open_error != 0)
        add(CHECK_UNREADABLE, f.name, error_text(f.open_error) + " in " + dir.dos);
      if (!dir.named[i]) add(CHECK_UNLISTED, f.name, "no entry names it, in " + dir.dos);
    }
  }
}

}  // namespace koram
