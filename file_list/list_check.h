// The check of an area's list against its directories on disk: entries
// whose file is found nowhere, files that no entry names, size columns that
// differ from the file, files that cannot be read. Nothing is changed.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_table.h"
#include "file_list/file_list.h"

namespace koram {

// The kinds of problem, as the report names them.
constexpr std::string_view CHECK_MISSING = "missing";
constexpr std::string_view CHECK_UNLISTED = "unlisted";
constexpr std::string_view CHECK_SIZE = "size";
constexpr std::string_view CHECK_UNREADABLE = "unreadable";
constexpr std::string_view CHECK_DUPLICATE = "duplicate";

struct CheckProblem {
  int area = 0;  // the area number, 1 for the first
  std::string kind;
  std::string name;
  std::string detail;
};

// An ordinary file as a directory reading found it.
struct DiskFile {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  auto operator<=>(const DiskFile&) const = default;
};

// Whether a file of that name in an area's directory is one of KORAM's own
// (KORAM.DAT, koram.err and its old copy, the content index koram.db and its
// companions, the history's database, the help file pair), which no entry
// is meant to name. Hidden files (KORAM's temporary files and history
// directory among them) are never looked at.
bool koram_own_file(std::string_view name);

// Checks the list of area (an index into areas), as loaded, against the
// area's directories: its own and those of FA<n>.TXT, each read once, and
// adds what it finds to problems (in no promised order):
//   missing     an entry that is not offline whose file is in none of them;
//   size        an entry whose size column differs from the file's size
//               text (what a size verification would correct);
//   unreadable  a file that cannot be opened for reading, or a name that
//               leads to something other than an ordinary file, and a
//               directory of the area that cannot be read;
//   unlisted    an ordinary file that no entry names (the list file itself
//               and KORAM's own files left out).
// Names are matched as files are opened: the name as written first, then
// without regard to case, so FILE.ZIP listed as file.zip is in order.
// seen, when given, gets every ordinary file of the directories read.
void check_list_against_disk(const FileList& list, const AreaTable& areas, int area,
                             std::vector<CheckProblem>& problems,
                             std::vector<DiskFile>* seen = nullptr);

}  // namespace koram
