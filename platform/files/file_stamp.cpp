/*
 * Reads a file's modification time and size, packs the time in DOS form, and sets modification
 * times by path or by open descriptor.
 */
#include "platform/files/file_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/files/dos_path.h"

namespace koram {

bool file_stamp(std::string_view path, FileStamp& out, int& err) {
  struct stat st;
  if (!stat_path(path, st, err)) return false;
  out.mtime = st.st_mtime;
  out.size = st.st_size;
  std::tm t{};
  localtime_r(&out.mtime, &t);
  // The packed form holds 1980 to 2107; times outside are pinned to the ends.
  int year = t.tm_year + 1900;
  if (year < 1980) {
    t = std::tm{};
    t.tm_mday = 1;
    year = 1980;
  } else if (year > 2107) {
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 59;
    year = 2107;
  }
  // For 15 March 2024 this is 44<<9 | 3<<5 | 15 = 22639; tm_mon counts from 0, hence the 1 added.
  out.dos_date =
      static_cast<std::uint16_t>(((year - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
  // Seconds are halved to fit five bits, so odd ones round down. A leap second of 60 is held at 59
  // and stored as 29.
  out.dos_time = static_cast<std::uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) |
                                            (std::min(t.tm_sec, 59) / 2));
  return true;
}

bool set_file_mtime(std::string_view path, std::time_t mtime, int& err) {
  std::string host;
  if (!translate_path(path, host, err)) return false;
  struct timespec times[2];
  times[0].tv_sec = 0;
  // UTIME_OMIT leaves the access time as it is, and tv_sec is then ignored.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = mtime;
  times[1].tv_nsec = 0;
  if (utimensat(AT_FDCWD, host.c_str(), times, 0) != 0) {
    err = errno;
    return false;
  }
  return true;
}

bool set_descriptor_mtime(int fd, std::int64_t mtime_ns, int& err) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  // Floor division, so a time before 1970 keeps its nanoseconds in range.
  std::int64_t sec = mtime_ns / 1'000'000'000;
  std::int64_t nsec = mtime_ns % 1'000'000'000;
  // C++ division rounds toward zero, but futimens needs 0 to 999999999 nanoseconds. For -1 the
  // division gives 0 s and -1 ns, which becomes -1 s and 999999999 ns.
  if (nsec < 0) {
    nsec += 1'000'000'000;
    --sec;
  }
  times[1].tv_sec = static_cast<std::time_t>(sec);
  times[1].tv_nsec = static_cast<long>(nsec);
  if (futimens(fd, times) != 0) {
    err = errno;
    return false;
  }
  return true;
}

}  // namespace koram
