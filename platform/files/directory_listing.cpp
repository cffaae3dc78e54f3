#include "platform/files/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/files/dos_path.h"

namespace koram {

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
    if (try_open && f.type == ListedFile::regular) {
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
