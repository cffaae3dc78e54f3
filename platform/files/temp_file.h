// The temporary file a replacement or a new file is written to before it
// takes its name, and the clearing away of those that runs cut short left
// behind.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files/descriptor.h"

namespace koram {

// A name for a new temporary file in dir: ".KORAM<12 hex digits>.tmp".
std::string temp_name(const std::string& dir);

// Removes the temporary files of replacements that were cut short (KORAM
// killed between naming its new file and renaming it). A replacement holds its
// temporary file locked from before it has a name until it is renamed, so one
// that nobody holds locked belongs to no running replacement.
void remove_stale_temps(const std::string& dir);

// An unnamed file (O_TMPFILE) is given a name through /proc.
bool unnamed_files_possible();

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

}  // namespace koram
