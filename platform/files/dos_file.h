// A DOS file on a Linux file system: open with a sharing mode, read, write,
// seek and close.
//
// The path is a DOS path, translated by translate_path (platform/files/dos_path.h);
// a path opened for writing follows a symbolic link only into a mapped drive.
// Only regular files are opened, and an open never blocks: a directory is
// EISDIR, a FIFO or a device NOT_A_REGULAR_FILE (platform/files/file_error.h).
//
// Sharing modes are open-file-description locks over the whole file: deny
// writing takes a shared lock, deny all an exclusive one. A conflicting lock is
// EACCES ("Permission denied"), as a DOS sharing violation is, and in_use()
// tells it from a file the user has no permission for, which Linux reports
// with the same EACCES.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace koram {

enum class Access { read, write, read_write };
enum class Share { deny_none, deny_write, deny_all };

class DosFile {
 public:
  DosFile() = default;
  ~DosFile();
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  // Opens an existing file; false with error() set.
  bool open(std::string_view path, Access access, Share share);
  // Creates a file, truncating one that exists (or failing with EEXIST when
  // create_new is set). Opened for writing and reading.
  bool create(std::string_view path, Share share, bool create_new = false);
  // Opens for appending, creating the file when missing.
  bool open_append(std::string_view path, Share share);

  // Bytes read (0 at the end), -1 on error.
  long read(void* buf, std::size_t n);
  // All bytes or false.
  bool write(const void* buf, std::size_t n);
  bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
  bool seek(std::int64_t offset);
  bool seek_end();
  std::int64_t tell();
  std::int64_t size();
  // fsync
  bool flush();
  void close();

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  int error() const { return err_; }
  // The last open failed because another program holds the file locked.
  bool in_use() const { return in_use_; }
  // Held with the exclusive lock: no other program can open it shared.
  bool exclusive() const { return fd_ >= 0 && exclusive_; }
  const std::string& host_path() const { return host_; }
  const std::string& dos_path() const { return dos_; }

 private:
  bool open_as(std::string_view path, int flags, Share share);
  bool open_host(int flags);
  bool take_lock(int flags, Share share);

  int fd_ = -1;
  // A second descriptor on the same open file when fd_ cannot carry the lock
  // the sharing mode needs (a shared lock needs read access, an exclusive one
  // write access).
  int lock_fd_ = -1;
  int err_ = 0;
  bool exclusive_ = false;
  bool in_use_ = false;
  std::string host_;
  std::string dos_;
};

// Process-wide settings the file calls rely on: SIGXFSZ is ignored so that a
// write beyond the file size limit fails with EFBIG and is reported instead of
// ending the program. Called once at start-up; the write paths also make sure
// of it themselves.
void platform_init();

}  // namespace koram
