#include "platform/dosfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/descriptor.h"
#include "platform/dospath.h"

namespace koram {

void platform_init() {
  static bool done = false;
  if (done) return;
  std::signal(SIGXFSZ, SIG_IGN);
  done = true;
}

std::string error_text(int err) { return std::strerror(err); }

DosFile::~DosFile() { close(); }

DosFile::DosFile(DosFile&& other) noexcept
    : fd_(other.fd_),
      lock_fd_(other.lock_fd_),
      err_(other.err_),
      exclusive_(other.exclusive_),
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
    host_ = std::move(other.host_);
    dos_ = std::move(other.dos_);
    other.fd_ = -1;
    other.lock_fd_ = -1;
  }
  return *this;
}

bool DosFile::open_host(int flags, Share share) {
  platform_init();
  fd_ = ::open(host_.c_str(), flags | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    err_ = errno;
    return false;
  }
  struct stat st;
  if (fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    close();
    err_ = EISDIR;
    return false;
  }
  exclusive_ = false;
  if (share == Share::deny_none) return true;

  // A shared lock needs a descriptor open for reading, an exclusive one a
  // descriptor open for writing. When fd_ has the other mode the same open
  // file is opened once more through /proc for the lock alone. Should that
  // be refused (a read-only file asked to deny all), the lock the descriptor
  // can carry is taken instead, so other programs are still kept from writing.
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
    return false;
  }
  exclusive_ = type == F_WRLCK;
  return true;
}

bool DosFile::open(std::string_view path, Access access, Share share) {
  close();
  dos_.assign(path);
  if (!translate_path(path, host_, err_)) return false;
  int flags = access == Access::read ? O_RDONLY : access == Access::write ? O_WRONLY : O_RDWR;
  return open_host(flags, share);
}

bool DosFile::create(std::string_view path, Share share, bool create_new) {
  close();
  dos_.assign(path);
  if (!translate_path(path, host_, err_)) return false;
  // Truncate only once the lock is held: a file another program keeps open
  // must not lose its content to a create that then fails.
  if (!open_host(O_RDWR | O_CREAT | (create_new ? O_EXCL : 0), share)) return false;
  if (!create_new && ftruncate(fd_, 0) != 0) {
    int e = errno;
    close();
    err_ = e;
    return false;
  }
  return true;
}

bool DosFile::open_append(std::string_view path, Share share) {
  close();
  dos_.assign(path);
  if (!translate_path(path, host_, err_)) return false;
  return open_host(O_WRONLY | O_APPEND | O_CREAT, share);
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
