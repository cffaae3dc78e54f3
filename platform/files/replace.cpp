// Safe replacement of a file, in steps: find the file that is replaced (the
// target of a link), make a temporary file beside it with the old file's
// owner and permissions, write the new content to it in blocks, flush it and
// rename it over the old name.
#include "platform/files/replace.h"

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

#include "platform/files/block_writer.h"
#include "platform/files/descriptor.h"
#include "platform/files/dos_file.h"
#include "platform/files/dos_path.h"
#include "platform/files/file_error.h"
#include "platform/files/file_keeper.h"
#include "platform/files/temp_file.h"
#include "platform/machine/quiet_thread.h"

namespace koram {
namespace {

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
                         DosFile* held, KeepOld keep) {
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
  FileKeeper* keeper = installed_file_keeper();
  if (have_old && keep == KeepOld::yes && keeper != nullptr) keeper->keep_replaced(path, host);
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
