// DOS file services: open with sharing modes, text mode, safe replacement,
// rename without replacing, stamps and the current directory.
#include "platform/dosfile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace koram {
namespace {

constexpr std::size_t kTextChunk = 64 * 1024;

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

// Whole-file OFD lock. l_start 0 with l_len 0 covers every offset, so it also
// meets the one-byte lock at offset 2^32 by which DOSBox-X marks a DOS share
// mode, and the record locks a BBS takes through dosemu2 or DOSBox-X: either
// kind held by another program makes our lock fail, and ours makes theirs fail.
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

}  // namespace

void platform_init() {
  static bool done = false;
  if (done) return;
  std::signal(SIGXFSZ, SIG_IGN);
  done = true;
}

// ---------------------------------------------------------------- DosFile

DosFile::~DosFile() { close(); }

DosFile::DosFile(DosFile&& other) noexcept
    : fd_(other.fd_),
      lock_fd_(other.lock_fd_),
      err_(other.err_),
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

// ------------------------------------------------------------- TextReader

namespace {

// Where the first line feed, carriage return or Ctrl-Z lies in p[from, to),
// or to: each is looked for with memchr, only up to the nearest found yet.
std::size_t first_line_stop(const char* p, std::size_t from, std::size_t to) {
  for (char c : {'\n', '\r', CTRL_Z}) {
    const void* hit = std::memchr(p + from, c, to - from);
    if (hit != nullptr) to = static_cast<std::size_t>(static_cast<const char*>(hit) - p);
  }
  return to;
}

}  // namespace

bool read_text_line(std::string_view bytes, std::size_t& pos, std::size_t max_chars,
                    std::string& line, bool* ended) {
  line.clear();
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  while (line.size() < max_chars && pos < n) {
    std::size_t stop = std::min(n, pos + (max_chars - line.size()));
    std::size_t j = first_line_stop(p, pos, stop);
    line.append(p + pos, j - pos);
    pos = j;
    if (j == stop) continue;
    if (p[j] == CTRL_Z) {
      pos = n;  // nothing after a Ctrl-Z is text
      if (ended != nullptr) *ended = true;
      break;
    }
    if (p[j] == '\n') {
      line += '\n';
      ++pos;
      break;
    }
    if (j + 1 < n && p[j + 1] == '\n') {
      line += '\n';
      pos += 2;
      break;
    }
    line += '\r';  // a carriage return on its own is an ordinary character
    ++pos;
  }
  return !line.empty();
}

TextReader::TextReader(DosFile& file) : file_(&file) {}

TextReader::TextReader(BlockReader read) : read_(std::move(read)) {}

TextReader::TextReader(std::string_view text) : view_(text), exhausted_(true) {}

bool TextReader::gets(std::string& line, std::size_t max_chars) {
  line.clear();
  if (ended_ || failed_) return false;
  // A line takes at most max_chars characters and a CR LF, and one byte more
  // is looked at: with that much in hand it is the line the whole text gives.
  if (!exhausted_ && view_.size() - pos_ < max_chars + 3) refill(max_chars + 3);
  if (failed_) return false;
  return read_text_line(view_, pos_, max_chars, line, &ended_);
}

void TextReader::refill(std::size_t wanted) {
  buffer_.erase(0, pos_);
  pos_ = 0;
  const std::size_t target = std::max(wanted, kTextChunk);
  while (!exhausted_ && buffer_.size() < target) {
    const std::size_t had = buffer_.size();
    buffer_.resize(had + kTextChunk);
    long got;
    if (file_ != nullptr) {
      got = file_->read(buffer_.data() + had, kTextChunk);
      if (got < 0) err_ = file_->error();
    } else {
      got = read_(buffer_.data() + had, kTextChunk);
      if (got < 0) err_ = EIO;
    }
    buffer_.resize(had + (got > 0 ? static_cast<std::size_t>(got) : 0));
    if (got <= 0) {
      exhausted_ = true;
      failed_ = got < 0;
    }
  }
  view_ = buffer_;
}

std::string to_dos_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// ----------------------------------------------------------- file actions

bool replace_file(std::string_view path, std::string_view content, int& err, DosFile* held) {
  return replace_file_streamed(
      path, [content](const ContentWriter& write) { return write(content); }, err, held);
}

bool replace_file_streamed(std::string_view path,
                           const std::function<bool(const ContentWriter&)>& produce, int& err,
                           DosFile* held) {
  (void)held;  // the caller's lock stays on the old file until it closes it
  platform_init();
  std::string host;
  if (!translate_path(path, host, err)) return false;
  if (host.empty() || host.back() == '/') {
    err = EISDIR;
    return false;
  }
  // A name that is a symbolic link has the file it points at replaced, so
  // the link stays as the sysop set it up.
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
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);

  struct stat old;
  bool have_old = ::stat(host.c_str(), &old) == 0;
  if (have_old && S_ISDIR(old.st_mode)) {
    err = EISDIR;
    return false;
  }

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = dir + "/.KORAM" + random_suffix() + ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    err = errno;
    return false;
  }

  auto fail = [&](int e) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    err = e;
    return false;
  };
  if (have_old) {
    // Keep the owner (when allowed) and the permissions of the file replaced,
    // so the BBS can go on using it.
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Not permitted for an ordinary user; the file keeps our ownership.
    }
    if (fchmod(fd, old.st_mode & 07777) != 0) return fail(errno);
  }
  // Pieces are gathered into blocks of 64 KB before they are written.
  int e = 0;
  std::string block;
  constexpr std::size_t BLOCK = 65536;
  block.reserve(BLOCK);
  auto flush = [&] {
    bool ok = e == 0 && write_all(fd, block.data(), block.size(), e);
    block.clear();
    return ok;
  };
  ContentWriter write = [&](std::string_view piece) {
    if (e != 0) return false;
    if (block.size() + piece.size() <= BLOCK) {
      block.append(piece);
      return true;
    }
    if (!flush()) return false;
    if (piece.size() >= BLOCK) return write_all(fd, piece.data(), piece.size(), e);
    block.append(piece);
    return true;
  };
  bool produced;
  try {
    produced = produce(write);
  } catch (...) {
    fail(ENOMEM);
    throw;
  }
  if (e != 0) return fail(e);
  if (!produced) return fail(ECANCELED);
  if (!flush()) return fail(e);
  if (fsync(fd) != 0) return fail(errno);
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail(errno);
  if (::rename(temp.c_str(), host.c_str()) != 0) return fail(errno);
  fsync_directory(dir);
  err = 0;
  return true;
}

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
  std::string host;
  int err = 0;
  struct stat st;
  return translate_path(path, host, err) && ::stat(host.c_str(), &st) == 0 &&
         !S_ISDIR(st.st_mode);
}

bool directory_exists(std::string_view path) {
  std::string host;
  int err = 0;
  struct stat st;
  return translate_path(path, host, err) && ::stat(host.c_str(), &st) == 0 &&
         S_ISDIR(st.st_mode);
}

bool file_stamp(std::string_view path, FileStamp& out, int& err) {
  std::string host;
  if (!translate_path(path, host, err)) return false;
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) {
    err = errno;
    return false;
  }
  out.mtime = st.st_mtime;
  out.size = st.st_size;
  std::tm t{};
  localtime_r(&out.mtime, &t);
  // The packed form holds 1980 to 2107; times outside are pinned to the ends.
  int year = t.tm_year + 1900;
  if (year < 1980) {
    t = std::tm{};
    t.tm_mday = 1;
    year = 1980;
  } else if (year > 2107) {
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 59;
    year = 2107;
  }
  out.dos_date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((t.tm_mon + 1) << 5) |
                                            t.tm_mday);
  out.dos_time = static_cast<std::uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) |
                                            (std::min(t.tm_sec, 59) / 2));
  return true;
}

bool set_file_mtime(std::string_view path, std::time_t mtime, int& err) {
  std::string host;
  if (!translate_path(path, host, err)) return false;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = mtime;
  times[1].tv_nsec = 0;
  if (utimensat(AT_FDCWD, host.c_str(), times, 0) != 0) {
    err = errno;
    return false;
  }
  return true;
}

std::string error_text(int err) { return std::strerror(err); }

std::string current_directory() {
  std::string buf(256, '\0');
  for (;;) {
    if (getcwd(buf.data(), buf.size()) != nullptr) {
      buf.resize(std::strlen(buf.c_str()));
      return buf;
    }
    if (errno != ERANGE) return std::string();
    buf.resize(buf.size() * 2);
  }
}

bool change_directory(std::string_view path, int& err) {
  std::string host;
  if (!translate_path(path, host, err)) return false;
  if (::chdir(host.c_str()) != 0) {
    err = errno;
    return false;
  }
  return true;
}

}  // namespace koram
