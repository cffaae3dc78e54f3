// File dates and times: the modification time in local time, and the DOS
// packed date and time formed from it.
#pragma once

#include <cstdint>
#include <ctime>
#include <string_view>

namespace koram {

struct FileStamp {
  std::time_t mtime = 0;
  std::uint16_t dos_date = 0;  // (year-1980)<<9 | month<<5 | day
  std::uint16_t dos_time = 0;  // hour<<11 | minute<<5 | second/2
  std::int64_t size = 0;
};
bool file_stamp(std::string_view path, FileStamp& out, int& err);
bool set_file_mtime(std::string_view path, std::time_t mtime, int& err);
// The modification time of an open file, to the nanosecond (a copy takes its
// source's this way).
bool set_descriptor_mtime(int fd, std::int64_t mtime_ns, int& err);

}  // namespace koram
