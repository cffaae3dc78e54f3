// The temporary files' names, and the clearing away of those left behind.
#include "platform/files/temp_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

namespace koram {
namespace {

std::string random_suffix() {
  static unsigned counter = 0;
  unsigned char bytes[6];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    unsigned long long v = (static_cast<unsigned long long>(getpid()) << 24) ^
                           static_cast<unsigned long long>(time(nullptr)) ^ ++counter;
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(v);
      v >>= 8;
    }
  }
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (unsigned char b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

constexpr std::string_view TEMP_PREFIX = ".KORAM";
constexpr std::string_view TEMP_SUFFIX = ".tmp";
constexpr std::size_t TEMP_DIGITS = 12;

}  // namespace

std::string temp_name(const std::string& dir) {
  return dir + "/" + std::string(TEMP_PREFIX) + random_suffix() + std::string(TEMP_SUFFIX);
}

namespace {

// Whether a directory entry is named as KORAM names its temporary files.
bool is_temp_name(std::string_view name) {
  if (name.size() != TEMP_PREFIX.size() + TEMP_DIGITS + TEMP_SUFFIX.size() ||
      !name.starts_with(TEMP_PREFIX) || !name.ends_with(TEMP_SUFFIX)) {
    return false;
  }
  for (char c : name.substr(TEMP_PREFIX.size(), TEMP_DIGITS)) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// Whether another open file holds a lock on the file open as fd.
bool locked_by_someone(int fd) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type != F_UNLCK;
}

}  // namespace

void remove_stale_temps(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  const int dfd = dirfd(d);
  while (dirent* e = readdir(d)) {
    if (!is_temp_name(e->d_name)) continue;
    const int fd = openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat open, named;
    if (fstat(fd, &open) == 0 && S_ISREG(open.st_mode) && !locked_by_someone(fd) &&
        fstatat(dfd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == open.st_dev &&
        named.st_ino == open.st_ino) {
      unlinkat(dfd, e->d_name, 0);
    }
    ::close(fd);
  }
  closedir(d);
}

// An unnamed file (O_TMPFILE) is given a name through /proc.
bool unnamed_files_possible() {
  static const bool possible = access("/proc/self/fd", X_OK) == 0;
  return possible;
}

}  // namespace koram
