// Safe replacement of a file, in steps: find the file that is replaced (the
// target of a link), make a temporary file beside it with the old file's
// owner and permissions, write the new content to it in blocks, flush it and
// rename it over the old name.
#include "platform/replace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/descriptor.h"
#include "platform/dosfile.h"
#include "platform/dospath.h"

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

void fsync_directory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // best effort: the rename itself has already succeeded
  ::close(fd);
}

// The file that is replaced, as a host path, and its directory. A name that
// is a symbolic link has the file it points at replaced, so the link stays as
// the sysop set it up.
bool find_target(std::string_view path, std::string& host, std::string& dir, int& err) {
  if (!translate_path(path, host, err)) return false;
  if (host.empty() || host.back() == '/') {
    err = EISDIR;
    return false;
  }
  struct stat link;
  if (lstat(host.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char* real = realpath(host.c_str(), nullptr);
    if (real == nullptr) {
      err = errno;
      return false;
    }
    host = real;
    std::free(real);
  }
  std::size_t slash = host.rfind('/');
  dir = slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
  return true;
}

// The caller's hold on the old file: open, with the exclusive lock.
bool check_held(const DosFile& held, int& err) {
  if (!held.is_open()) {
    err = EBADF;
    return false;
  }
  if (!held.exclusive()) {
    err = EINVAL;
    return false;
  }
  return true;
}

// Whether host still names the file held; ESTALE when it names another one
// or none.
bool still_named(const DosFile& held, const std::string& host, int& err) {
  struct stat named, open;
  if (fstat(held.fd(), &open) != 0) {
    err = errno;
    return false;
  }
  if (::stat(host.c_str(), &named) != 0 || named.st_dev != open.st_dev ||
      named.st_ino != open.st_ino) {
    err = ESTALE;
    return false;
  }
  return true;
}

// The new content until it has taken the old file's name; removed when the
// replacement does not get that far.
class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { discard(); }

  bool create(const std::string& dir, int& err) {
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      name_ = dir + "/.KORAM" + random_suffix() + ".tmp";
      fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
      err = errno;
      name_.clear();
      return false;
    }
    return true;
  }

  // Keeps the owner (when allowed) and the permissions of the file replaced,
  // so the BBS can go on using it.
  bool take_owner_and_mode(const struct stat& old, int& err) {
    if (fchown(fd_, old.st_uid, old.st_gid) != 0) {
      // Not permitted for an ordinary user; the file keeps our ownership.
    }
    if (fchmod(fd_, old.st_mode & 07777) != 0) {
      err = errno;
      return false;
    }
    return true;
  }

  // Flushed to the disk and closed.
  bool finish(int& err) {
    if (fsync(fd_) != 0) {
      err = errno;
      return false;
    }
    int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
      err = errno;
      return false;
    }
    return true;
  }

  // Gives the finished file the name host.
  bool rename_over(const std::string& host, int& err) {
    if (::rename(name_.c_str(), host.c_str()) != 0) {
      err = errno;
      return false;
    }
    name_.clear();
    return true;
  }

  int fd() const { return fd_; }

 private:
  void discard() {
    close_fd(fd_);
    if (!name_.empty()) ::unlink(name_.c_str());
    name_.clear();
  }

  int fd_ = -1;
  std::string name_;
};

// Pieces are gathered into blocks of 64 KB before they are written; a piece
// of a block or more goes out on its own. After the first failed write every
// later piece is refused and error() tells why.
class BlockWriter {
 public:
  explicit BlockWriter(int fd) : fd_(fd) { block_.reserve(BLOCK); }

  bool put(std::string_view piece) {
    if (err_ != 0) return false;
    if (block_.size() + piece.size() <= BLOCK) {
      block_.append(piece);
      return true;
    }
    if (!flush()) return false;
    if (piece.size() >= BLOCK) return write_all(fd_, piece.data(), piece.size(), err_);
    block_.append(piece);
    return true;
  }

  bool flush() {
    bool ok = err_ == 0 && write_all(fd_, block_.data(), block_.size(), err_);
    block_.clear();
    return ok;
  }

  int error() const { return err_; }

 private:
  static constexpr std::size_t BLOCK = 65536;
  int fd_;
  int err_ = 0;
  std::string block_;
};

// Runs produce over the temporary file. False with err set when a write
// failed or produce gave up.
bool write_content(int fd, const std::function<bool(const ContentWriter&)>& produce, int& err) {
  BlockWriter blocks(fd);
  const ContentWriter write = [&blocks](std::string_view piece) { return blocks.put(piece); };
  bool produced;
  try {
    produced = produce(write);
  } catch (...) {
    err = ENOMEM;
    throw;
  }
  if (blocks.error() != 0) {
    err = blocks.error();
    return false;
  }
  if (!produced) {
    err = ECANCELED;
    return false;
  }
  if (!blocks.flush()) {
    err = blocks.error();
    return false;
  }
  return true;
}

}  // namespace

bool replace_file(std::string_view path, std::string_view content, int& err, DosFile* held) {
  return replace_file_streamed(
      path, [content](const ContentWriter& write) { return write(content); }, err, held);
}

bool replace_file_streamed(std::string_view path,
                           const std::function<bool(const ContentWriter&)>& produce, int& err,
                           DosFile* held) {
  platform_init();
  if (held != nullptr && !check_held(*held, err)) return false;
  std::string host, dir;
  if (!find_target(path, host, dir, err)) return false;

  struct stat old;
  bool have_old = ::stat(host.c_str(), &old) == 0;
  if (have_old && S_ISDIR(old.st_mode)) {
    err = EISDIR;
    return false;
  }
  if (held != nullptr && !still_named(*held, host, err)) return false;

  TempFile temp;
  if (!temp.create(dir, err)) return false;
  if (have_old && !temp.take_owner_and_mode(old, err)) return false;
  if (!write_content(temp.fd(), produce, err)) return false;
  if (!temp.finish(err)) return false;
  // The old file is held, so no other program can have opened it meanwhile;
  // its name, though, is not covered by the lock.
  if (held != nullptr && !still_named(*held, host, err)) return false;
  if (!temp.rename_over(host, err)) return false;
  fsync_directory(dir);
  err = 0;
  return true;
}

}  // namespace koram
