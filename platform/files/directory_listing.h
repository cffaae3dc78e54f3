// One reading of a directory for a pass that looks at every file in it: the
// names with what stands there, and whether each ordinary file can be opened
// for reading.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace koram {

struct ListedFile {
  std::string name;
  // What the name leads to, links followed.
  enum Type { regular, directory, other } type = regular;
  std::int64_t size = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t mtime_ns = 0;
  // For an ordinary file when asked for: 0 when it can be read, else the
  // open's error.
  int open_error = 0;
};

struct DirectoryListing {
  std::string host_dir;
  // The directory itself.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // Directory order. Names beginning with '.' (hidden) are left out, and so
  // are links that lead nowhere.
  std::vector<ListedFile> files;
};

// Reads the DOS directory dos_dir (ending in a backslash). With try_open
// each ordinary file whose permission bits do not let this process read it
// is opened for reading, without blocking and without changing it, and
// closed again (a file the bits let it read is taken as readable, so a
// pass over many files costs no open each). False with err when the
// directory cannot be read.
bool list_directory(std::string_view dos_dir, bool try_open, DirectoryListing& listing, int& err);

}  // namespace koram
