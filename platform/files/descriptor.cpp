#include "platform/files/descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace koram {

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool write_all(int fd, const char* p, std::size_t n, int& err) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    if (w == 0) {
      err = ENOSPC;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// l_start 0 with l_len 0 covers every offset, so the lock also meets the
// one-byte lock at offset 2^32 by which DOSBox-X marks a DOS share mode, and
// the record locks a BBS takes through dosemu2 or DOSBox-X: either kind held
// by another program makes our lock fail, and ours makes theirs fail.
bool set_lock(int fd, short type, int& err) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  while (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    if (errno == EINTR) continue;
    err = (errno == EAGAIN || errno == EACCES) ? EACCES : errno;
    return false;
  }
  return true;
}

}  // namespace koram
