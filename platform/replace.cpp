// Safe replacement of a file, in steps: find the file that is replaced (the
// target of a link), make a temporary file beside it with the old file's
// owner and permissions, write the new content to it in blocks, flush it and
// rename it over the old name.
#include "platform/replace.h"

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
#include <system_error>
#include <thread>

#include "platform/descriptor.h"
#include "platform/dosfile.h"
#include "platform/dospath.h"
#include "platform/file_error.h"
#include "platform/quiet_thread.h"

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
// is a symbolic link into a mapped drive has the file it points at replaced,
// so the link stays as the sysop set it up.
bool find_target(std::string_view path, std::string& host, std::string& dir, int& err) {
  if (!translate_path_for_writing(path, host, err)) return false;
  if (host.empty() || host.back() == '/') {
    err = EISDIR;
    return false;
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

constexpr std::string_view TEMP_PREFIX = ".KORAM";
constexpr std::string_view TEMP_SUFFIX = ".tmp";
constexpr std::size_t TEMP_DIGITS = 12;

std::string temp_name(const std::string& dir) {
  return dir + "/" + std::string(TEMP_PREFIX) + random_suffix() + std::string(TEMP_SUFFIX);
}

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

// Removes the temporary files of replacements that were cut short (KORAM
// killed between naming its new file and renaming it). A replacement holds its
// temporary file locked from before it has a name until it is renamed, so one
// that nobody holds locked belongs to no running replacement.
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

// The new content until it has taken the old file's name. It is an unnamed
// file where the file system allows (so a killed run leaves nothing), else a
// file named ".KORAM<12 hex digits>.tmp"; either way it is locked for as long
// as it exists, so the next replacement in the directory can tell it from
// one left behind. When the replacement does not get to the rename the file
// goes.
class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { discard(); }

  bool create(const std::string& dir, int& err) {
    dir_ = dir;
    remove_stale_temps(dir);
    if (unnamed_files_possible()) {
      fd_ = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
      if (fd_ >= 0) {
        lock();
        return true;
      }
      // A file system without unnamed files answers one of these.
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        err = errno;
        return false;
      }
    }
    return create_named(err);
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

  // Flushed to the disk.
  bool flush(int& err) {
    if (fsync(fd_) != 0) {
      err = errno;
      return false;
    }
    return true;
  }

  // Gives the finished file the name host. An unnamed file first gets a
  // temporary name, since a link cannot replace a name.
  bool rename_over(const std::string& host, int& err) {
    if (name_.empty() && !give_name(err)) return false;
    if (::rename(name_.c_str(), host.c_str()) != 0) {
      err = errno;
      return false;
    }
    name_.clear();
    // The content is on the disk already; closing only lets the lock go.
    close_fd(fd_);
    return true;
  }

  // Gives the finished file the name host unless a file has that name:
  // EEXIST then, and the file stays without it.
  bool link_as(const std::string& host, int& err) {
    if (name_.empty()) {
      const std::string self = "/proc/self/fd/" + std::to_string(fd_);
      if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, host.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        close_fd(fd_);
        return true;
      }
      if (errno == EEXIST) {
        err = EEXIST;
        return false;
      }
      // No link through /proc here: the file takes a temporary name first.
      if (!give_name(err)) return false;
    }
    if (!place_named(host, err)) return false;
    name_.clear();
    close_fd(fd_);
    return true;
  }

  int fd() const { return fd_; }

 private:
  // Moves the named temporary file to host without replacing: a second link
  // where the file system has them, else a rename that refuses an existing
  // name.
  bool place_named(const std::string& host, int& err) {
    if (::link(name_.c_str(), host.c_str()) == 0) {
      ::unlink(name_.c_str());
      return true;
    }
    if (errno == EEXIST) {
      err = EEXIST;
      return false;
    }
    if (renameat2(AT_FDCWD, name_.c_str(), AT_FDCWD, host.c_str(), RENAME_NOREPLACE) == 0)
      return true;
    err = errno;
    return false;
  }

  bool create_named(int& err) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      name_ = temp_name(dir_);
      fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ < 0) {
        name_.clear();
        if (errno == EEXIST) continue;
        err = errno;
        return false;
      }
      // Until the lock is taken the file looks left behind: when another
      // replacement has removed it meanwhile, another name is tried.
      struct stat st;
      if (!lock()) {
        discard();
        continue;
      }
      if (fstat(fd_, &st) == 0 && st.st_nlink > 0) return true;
      name_.clear();  // the name is no longer ours to remove
      discard();
    }
    err = EEXIST;
    return false;
  }

  // False only when another program holds the file, which then is not ours.
  // A file system without these locks still has its files replaced; a run
  // that is killed there may leave a file that the next one cannot tell from
  // a running one's, and keeps.
  bool lock() {
    int e = 0;
    return set_lock(fd_, F_WRLCK, e) || e != EACCES;
  }

  bool give_name(int& err) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = temp_name(dir_);
      if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        name_ = std::move(name);
        return true;
      }
      if (errno != EEXIST) break;
    }
    err = errno;
    return false;
  }

  void discard() {
    if (!name_.empty()) ::unlink(name_.c_str());
    name_.clear();
    close_fd(fd_);
  }

  std::string dir_;
  int fd_ = -1;
  std::string name_;
};

// Pieces are gathered into blocks of 64 KB before they are written; a piece
// of a block or more goes out on its own. After the first failed write every
// later piece is refused and error() tells why.
//
// Every few megabytes the system is told to start writing what has been
// written so far to the disk, so the disk works while the rest is produced
// and the flush at the end has little left to wait for.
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
    if (piece.size() >= BLOCK) return write_out(piece.data(), piece.size());
    block_.append(piece);
    return true;
  }

  bool flush() {
    bool ok = err_ == 0 && write_out(block_.data(), block_.size());
    block_.clear();
    return ok;
  }

  int error() const { return err_; }

 private:
  static constexpr std::size_t BLOCK = 65536;
  static constexpr off_t WRITE_BEHIND = off_t{8} << 20;

  bool write_out(const char* p, std::size_t n) {
    if (!write_all(fd_, p, n, err_)) return false;
    written_ += static_cast<off_t>(n);
    if (written_ - started_ >= WRITE_BEHIND) {
      // Only a start: a file system that cannot do it leaves it all to the
      // flush, which still waits for every byte.
      sync_file_range(fd_, started_, written_ - started_, SYNC_FILE_RANGE_WRITE);
      started_ = written_;
    }
    return true;
  }

  int fd_;
  int err_ = 0;
  std::string block_;
  off_t written_ = 0;  // bytes written
  off_t started_ = 0;  // bytes whose writing to the disk has been started
};

// The old file's cached pages are let go on a thread of its own while the
// new file is written: its bytes are not read again, and the system frees
// them beside the writing instead of in the close that ends the old file
// after the rename (a pause of a few tenths of a second for a list of
// hundreds of megabytes). Should the replacement fail, the old file is only
// read from the disk next time. Small files are left alone.
class OldCacheDrop {
 public:
  explicit OldCacheDrop(const DosFile* held) {
    constexpr off_t WORTH = off_t{16} << 20;
    struct stat st;
    if (held == nullptr || fstat(held->fd(), &st) != 0 || st.st_size < WORTH) return;
    const int fd = held->fd();
    try {
      thread_ = start_quiet_thread([fd] { posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED); });
    } catch (const std::system_error&) {
      // No thread: the close frees them.
    }
  }
  OldCacheDrop(const OldCacheDrop&) = delete;
  OldCacheDrop& operator=(const OldCacheDrop&) = delete;
  // The held file stays open until the thread is done with it.
  ~OldCacheDrop() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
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
  return replace_file_filled(
      path, [&produce](int fd, int& fill_err) { return write_content(fd, produce, fill_err); }, err,
      held);
}

namespace {

// Lets the caller fill the temporary file. False with err set when the
// filling failed or gave up (ECANCELED when it said no more); an exception
// from it goes on with err set as far as it got.
bool fill_temp(TempFile& temp, const ContentFiller& fill, int& err) {
  int fill_err = 0;
  bool filled;
  try {
    filled = fill(temp.fd(), fill_err);
  } catch (...) {
    err = fill_err;
    throw;
  }
  if (!filled) {
    err = fill_err != 0 ? fill_err : ECANCELED;
    return false;
  }
  return true;
}

}  // namespace

bool replace_file_filled(std::string_view path, const ContentFiller& fill, int& err,
                         DosFile* held) {
  platform_init();
  if (held != nullptr && !check_held(*held, err)) return false;
  std::string host, dir;
  if (!find_target(path, host, dir, err)) return false;

  struct stat old;
  bool have_old = ::stat(host.c_str(), &old) == 0;
  if (have_old && !S_ISREG(old.st_mode)) {
    err = S_ISDIR(old.st_mode) ? EISDIR : NOT_A_REGULAR_FILE;
    return false;
  }
  if (held != nullptr && !still_named(*held, host, err)) return false;

  TempFile temp;
  if (!temp.create(dir, err)) return false;
  const OldCacheDrop old_cache(held);
  if (have_old && !temp.take_owner_and_mode(old, err)) return false;
  if (!fill_temp(temp, fill, err)) return false;
  if (!temp.flush(err)) return false;
  // The old file is held, so no other program can have opened it meanwhile;
  // its name, though, is not covered by the lock.
  if (held != nullptr && !still_named(*held, host, err)) return false;
  if (!temp.rename_over(host, err)) return false;
  fsync_directory(dir);
  err = 0;
  return true;
}

bool replacement_possible(std::string_view path, const DosFile& held, int& err) {
  if (!check_held(held, err)) return false;
  std::string host, dir;
  if (!find_target(path, host, dir, err)) return false;
  if (!still_named(held, host, err)) return false;
  TempFile temp;
  return temp.create(dir, err);
}

bool create_file_filled(std::string_view path, const ContentFiller& fill, int& err) {
  platform_init();
  std::string host, dir;
  if (!find_target(path, host, dir, err)) return false;
  TempFile temp;
  if (!temp.create(dir, err)) return false;
  if (!fill_temp(temp, fill, err)) return false;
  if (!temp.flush(err) || !temp.link_as(host, err)) return false;
  fsync_directory(dir);
  err = 0;
  return true;
}

}  // namespace koram
