#include "platform/files/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/files/dos_path.h"

namespace koram {

namespace {

// Whether the permission bits let this process read the file. Only when
// they seem not to is the file opened, which also answers for root and for
// access control lists that grant more than the bits.
bool readable_by_mode(const struct stat& st) {
  static const uid_t uid = geteuid();
  static const std::vector<gid_t> groups = [] {
    std::vector<gid_t> g(1, getegid());
    const int n = getgroups(0, nullptr);
    if (n > 0) {
      std::vector<gid_t> more(static_cast<std::size_t>(n));
      if (getgroups(n, more.data()) == n) g.insert(g.end(), more.begin(), more.end());
    }
    return g;
  }();
  if (st.st_uid == uid) return (st.st_mode & S_IRUSR) != 0;
  for (const gid_t g : groups)
    if (st.st_gid == g) return (st.st_mode & S_IRGRP) != 0;
  return (st.st_mode & S_IROTH) != 0;
}

}  // namespace

bool list_directory(std::string_view dos_dir, bool try_open, DirectoryListing& listing, int& err) {
  listing = {};
  err = 0;
  std::string host;
  if (!translate_path(dos_dir, host, err)) return false;
  if (host.empty()) host = ".";
  DIR* d = opendir(host.c_str());
  if (d == nullptr) {
    err = errno;
    return false;
  }
  listing.host_dir = host;
  const int dfd = dirfd(d);
  struct stat st;
  if (fstat(dfd, &st) == 0) {
    listing.device = static_cast<std::uint64_t>(st.st_dev);
    listing.inode = static_cast<std::uint64_t>(st.st_ino);
  }
  errno = 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    if (fstatat(dfd, e->d_name, &st, 0) != 0) continue;
    ListedFile f;
    f.name = e->d_name;
    f.type = S_ISREG(st.st_mode)   ? ListedFile::regular
             : S_ISDIR(st.st_mode) ? ListedFile::directory
                                   : ListedFile::other;
    f.size = static_cast<std::int64_t>(st.st_size);
    f.device = static_cast<std::uint64_t>(st.st_dev);
    f.inode = static_cast<std::uint64_t>(st.st_ino);
    f.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    if (try_open && f.type == ListedFile::regular && !readable_by_mode(st)) {
      // Opening changes no time of the file; only a read would touch its
      // access time.
      const int fd = openat(dfd, e->d_name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) {
        f.open_error = errno;
      } else {
        close(fd);
      }
    }
    listing.files.push_back(std::move(f));
  }
  closedir(d);
  return true;
}

}  // namespace koram
