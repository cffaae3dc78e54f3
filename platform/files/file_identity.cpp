/*
 * Builds a file's identity from its status, through fstat for an open file and stat_path for a DOS
 * path; on failure out is left untouched.
 */
#include "platform/files/file_identity.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/files/dos_file.h"
#include "platform/files/dos_path.h"

namespace koram {

namespace {

FileIdentity identity_of(const struct stat& st) {
  FileIdentity id;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.inode = static_cast<std::uint64_t>(st.st_ino);
  id.size = static_cast<std::int64_t>(st.st_size);
  // Seconds and nanoseconds are joined in one 64-bit count: 2 s and 5 ns give 2000000005. Widening
  // comes before the multiplication, so a narrower time type cannot overflow.
  id.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  return id;
}

}  // namespace

bool file_identity(const DosFile& f, FileIdentity& out, int& err) {
  struct stat st;
  if (fstat(f.fd(), &st) != 0) {
    err = errno;
    return false;
  }
  out = identity_of(st);
  return true;
}

bool file_identity(std::string_view path, FileIdentity& out, int& err) {
  struct stat st;
  if (!stat_path(path, st, err)) return false;
  out = identity_of(st);
  return true;
}

}  // namespace koram
