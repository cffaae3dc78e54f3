// What tells one state of a file from another without reading it: the file
// it is (device and inode, so a file renamed over the name is another file),
// its size and its modification time to the nanosecond.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/files/dos_file.h"

namespace koram {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t mtime_ns = 0;

  bool same_file(const FileIdentity& o) const { return device == o.device && inode == o.inode; }
  bool operator==(const FileIdentity&) const = default;
};

// The identity of an open file, or of the file a DOS path names (a symbolic
// link is followed). False with err set.
bool file_identity(const DosFile& f, FileIdentity& out, int& err);
bool file_identity(std::string_view path, FileIdentity& out, int& err);

}  // namespace koram
