#include "platform/files/file_actions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/files/dos_path.h"

namespace koram {

bool rename_file(std::string_view from, std::string_view to, int& err) {
  std::string src, dst;
  if (!translate_path(from, src, err) || !translate_path(to, dst, err)) return false;
  if (renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) {
    err = EACCES;
    return false;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    err = errno;
    return false;
  }
  // The file system cannot rename without replacing: a hard link cannot
  // replace either. Where links are refused too (directories, some file
  // systems) the check and the rename are two steps, the best left.
  if (::link(src.c_str(), dst.c_str()) == 0) {
    if (::unlink(src.c_str()) == 0) return true;
    err = errno;
    ::unlink(dst.c_str());
    return false;
  }
  if (errno == EEXIST) {
    err = EACCES;
    return false;
  }
  struct stat st;
  if (lstat(dst.c_str(), &st) == 0) {
    err = EACCES;
    return false;
  }
  if (::rename(src.c_str(), dst.c_str()) != 0) {
    err = errno;
    return false;
  }
  return true;
}

bool rename_replacing(std::string_view from, std::string_view to, int& err) {
  std::string src, dst;
  if (!translate_path(from, src, err) || !translate_path(to, dst, err)) return false;
  if (::rename(src.c_str(), dst.c_str()) != 0) {
    err = errno;
    return false;
  }
  return true;
}

bool delete_file(std::string_view path, int& err) {
  std::string host;
  if (!translate_path(path, host, err)) return false;
  if (::unlink(host.c_str()) != 0) {
    err = errno;
    return false;
  }
  return true;
}

bool make_directory(std::string_view path, int& err) {
  std::string host;
  if (!translate_path(path, host, err)) return false;
  if (::mkdir(host.c_str(), 0777) != 0) {
    err = errno;
    return false;
  }
  return true;
}

bool file_exists(std::string_view path) {
  int err = 0;
  struct stat st;
  return stat_path(path, st, err) && !S_ISDIR(st.st_mode);
}

bool directory_exists(std::string_view path) {
  int err = 0;
  struct stat st;
  return stat_path(path, st, err) && S_ISDIR(st.st_mode);
}

}  // namespace koram
