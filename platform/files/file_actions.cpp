/*
 * Carries out file operations on DOS paths by translating them to host paths first and then making
 * the system call. A failed translation ends the operation with the error that translate_path set;
 * a failed call hands on errno, except that rename_file turns EEXIST into EACCES. link_or_copy
 * falls back to copy_file_as_is, which takes host paths and so translates nothing itself.
 */
#include "platform/files/file_actions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files/byte_copy.h"
#include "platform/files/descriptor.h"
#include "platform/files/dos_path.h"
#include "platform/files/file_stamp.h"
#include "platform/files/replace.h"

namespace koram {

bool rename_file(std::string_view from, std::string_view to, int& err) {
  std::string src, dst;
  if (!translate_path(from, src, err) || !translate_path(to, dst, err)) return false;
  // RENAME_NOREPLACE makes the check and the rename one step in the kernel, so a target created at
  // the last moment is not overwritten.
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
    // Until this unlink the file has both names. If it fails, the new name is taken away again,
    // after errno is saved because the second unlink may change it.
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
  // lstat does not follow links, so a dangling symbolic link at the target also counts as a taken
  // name.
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

bool rename_replacing(std::string_view from, std::string_view to, int& err) {
  std::string src, dst;
  if (!translate_path(from, src, err) || !translate_path(to, dst, err)) return false;
  if (::rename(src.c_str(), dst.c_str()) != 0) {
    err = errno;
    return false;
  }
  return true;
}

bool delete_file(std::string_view path, int& err) {
  std::string host;
  if (!translate_path(path, host, err)) return false;
  // unlink removes a symbolic link itself and leaves the file it points to.
  if (::unlink(host.c_str()) != 0) {
    err = errno;
    return false;
  }
  return true;
}

bool link_or_copy(std::string_view from, std::string_view to, int& err) {
  std::string src, dst;
  if (!translate_path(from, src, err) || !translate_path_for_writing(to, dst, err)) return false;
  if (::link(src.c_str(), dst.c_str()) == 0) return true;
  // The errors of a file system that has no hard links, or none across.
  if (errno != EXDEV && errno != EPERM && errno != ENOTSUP && errno != EMLINK) {
    err = errno;
    return false;
  }
  return copy_file_as_is(src, dst, err);
}

bool copy_file_as_is(const std::string& src, const std::string& dst, int& err) {
  int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (in < 0 || ::fstat(in, &st) != 0) {
    err = errno;
    close_fd(in);
    return false;
  }
  // The callback fills the new file through its descriptor, and a false return reports the failure
  // through fill_err.
  const bool copied = create_file_filled(
      dst,
      [in, &st](int fd, int& fill_err) {
        std::vector<char> buffer(64 * 1024);
        ByteCopier copier(in, fd, buffer);
        long n;
        while ((n = copier.next()) > 0) {
        }
        if (n < 0) {
          fill_err = copier.error();
          return false;
        }
        // Set on the open file because the mode given at creation is cut by the umask. The mask
        // 07777 drops the file type bits and keeps the permission, set-id and sticky bits.
        if (::fchmod(fd, st.st_mode & 07777) != 0) {
          fill_err = errno;
          return false;
        }
        // Must come after the last write, which would set the modification time to now.
        return set_descriptor_mtime(
            fd, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            fill_err);
      },
      err);
  close_fd(in);
  return copied;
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
  int err = 0;
  struct stat st;
  // A path that cannot be examined, for whatever reason, counts as not there; the error is
  // dropped.
  return stat_path(path, st, err) && !S_ISDIR(st.st_mode);
}

bool directory_exists(std::string_view path) {
  int err = 0;
  struct stat st;
  return stat_path(path, st, err) && S_ISDIR(st.st_mode);
}

}  // namespace koram
