#include "platform/files/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/files/descriptor.h"
#include "platform/files/dos_path.h"
#include "platform/files/file_error.h"

namespace koram {

void platform_init() {
  static bool done = false;
  if (done) return;
  std::signal(SIGXFSZ, SIG_IGN);
  done = true;
}

DosFile::~DosFile() { close(); }

DosFile::DosFile(DosFile&& other) noexcept
    : fd_(other.fd_),
      lock_fd_(other.lock_fd_),
      err_(other.err_),
      exclusive_(other.exclusive_),
      in_use_(other.in_use_),
      host_(std::move(other.host_)),
      dos_(std::move(other.dos_)) {
  other.fd_ = -1;
  other.lock_fd_ = -1;
}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    lock_fd_ = other.lock_fd_;
    err_ = other.err_;
    exclusive_ = other.exclusive_;
    in_use_ = other.in_use_;
    host_ = std::move(other.host_);
    dos_ = std::move(other.dos_);
    other.fd_ = -1;
    other.lock_fd_ = -1;
  }
  return *this;
}

// Opens path with flags; a path opened for writing follows a symbolic link
// only into a mapped drive.
bool DosFile::open_as(std::string_view path, int flags, Share share) {
  close();
  in_use_ = false;
  exclusive_ = false;
  dos_.assign(path);
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  if (writing ? !translate_path_for_writing(path, host_, err_)
              : !translate_path(path, host_, err_)) {
    return false;
  }
  return open_host(flags | (writing ? O_NOFOLLOW : 0)) && take_lock(flags, share);
}

// Opens the host file when it is a regular file; anything else is refused
// before it is opened where it can be seen, and after in any case, so a FIFO
// or a device never makes the open wait or the reads go on without end.
bool DosFile::open_host(int flags) {
  platform_init();
  struct stat st;
  if (::stat(host_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    err_ = S_ISDIR(st.st_mode) ? EISDIR : NOT_A_REGULAR_FILE;
    return false;
  }
  fd_ = ::open(host_.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    err_ = errno;
    return false;
  }
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int e = S_ISDIR(st.st_mode) ? EISDIR : NOT_A_REGULAR_FILE;
    close();
    err_ = e;
    return false;
  }
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  return true;
}

// The lock of the sharing mode. A shared lock needs a descriptor open for
// reading, an exclusive one a descriptor open for writing. When fd_ has the
// other mode the same open file is opened once more through /proc for the
// lock alone. Should that be refused (a read-only file asked to deny all),
// the lock the descriptor can carry is taken instead, so other programs are
// still kept from writing.
bool DosFile::take_lock(int flags, Share share) {
  if (share == Share::deny_none) return true;
  short type = (share == Share::deny_write) ? F_RDLCK : F_WRLCK;
  int mode = flags & O_ACCMODE;
  int lock_fd = fd_;
  bool usable = (type == F_RDLCK) ? mode != O_WRONLY : mode != O_RDONLY;
  if (!usable) {
    std::string self = "/proc/self/fd/" + std::to_string(fd_);
    lock_fd_ = ::open(self.c_str(), (type == F_RDLCK ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
    if (lock_fd_ >= 0) {
      lock_fd = lock_fd_;
    } else {
      type = (type == F_RDLCK) ? F_WRLCK : F_RDLCK;
    }
  }
  int e = 0;
  if (!set_lock(lock_fd, type, e)) {
    close();
    err_ = e;
    in_use_ = e == EACCES;
    return false;
  }
  exclusive_ = type == F_WRLCK;
  return true;
}

bool DosFile::open(std::string_view path, Access access, Share share) {
  int flags = access == Access::read ? O_RDONLY : access == Access::write ? O_WRONLY : O_RDWR;
  return open_as(path, flags, share);
}

bool DosFile::create(std::string_view path, Share share, bool create_new) {
  // Truncate only once the lock is held: a file another program keeps open
  // must not lose its content to a create that then fails.
  if (!open_as(path, O_RDWR | O_CREAT | (create_new ? O_EXCL : 0), share)) return false;
  if (!create_new && ftruncate(fd_, 0) != 0) {
    int e = errno;
    close();
    err_ = e;
    return false;
  }
  return true;
}

bool DosFile::open_append(std::string_view path, Share share) {
  return open_as(path, O_WRONLY | O_APPEND | O_CREAT, share);
}

long DosFile::read(void* buf, std::size_t n) {
  if (fd_ < 0) {
    err_ = EBADF;
    return -1;
  }
  char* p = static_cast<char*>(buf);
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd_, p + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      err_ = errno;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<long>(got);
}

bool DosFile::write(const void* buf, std::size_t n) {
  if (fd_ < 0) {
    err_ = EBADF;
    return false;
  }
  platform_init();
  return write_all(fd_, static_cast<const char*>(buf), n, err_);
}

bool DosFile::seek(std::int64_t offset) {
  if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    err_ = errno;
    return false;
  }
  return true;
}

bool DosFile::seek_end() {
  if (lseek(fd_, 0, SEEK_END) < 0) {
    err_ = errno;
    return false;
  }
  return true;
}

std::int64_t DosFile::tell() {
  off_t pos = lseek(fd_, 0, SEEK_CUR);
  if (pos < 0) err_ = errno;
  return pos;
}

std::int64_t DosFile::size() {
  struct stat st;
  if (fstat(fd_, &st) != 0) {
    err_ = errno;
    return -1;
  }
  return st.st_size;
}

bool DosFile::flush() {
  if (fsync(fd_) != 0 && errno != EINVAL) {
    err_ = errno;
    return false;
  }
  return true;
}

void DosFile::close() {
  close_fd(lock_fd_);
  close_fd(fd_);
}

}  // namespace koram
