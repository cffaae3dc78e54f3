/*
 * Gathers a document's bytes in memory and passes them to a temporary file or to standard output.
 * open must succeed before write, and commit comes last. write reports nothing: the first error
 * stays in err_, stops further output and comes out at commit.
 */
#include "export/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/dos_path.h"
#include "platform/files/file_error.h"

namespace koram {

namespace {

constexpr std::size_t BUFFER_BYTES = std::size_t{1} << 20;

bool write_all(int fd, std::string_view bytes, int& err) {
  // write may take only part of the bytes or be interrupted by a signal, so the loop goes on with
  // what is left.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

bool OutputFile::open(const std::string& path, std::string& problem) {
  path_ = path;
  buffer_.reserve(BUFFER_BYTES);
  if (path == "-") {
    stdout_ = true;
    return true;
  }
  int err = 0;
  if (!translate_path_for_writing(path, host_, err)) {
    problem = path + ": " + error_text(err);
    return false;
  }
  struct stat st;
  // Found here, a directory in the file's place is reported before any work is done, not at the
  // rename.
  if (host_.empty() || host_.back() == '/' ||
      (::stat(host_.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
    problem = path + ": " + error_text(EISDIR);
    return false;
  }
  // The temporary file goes into the target's own directory, so the rename stays within one file
  // system: out.txt gives ".", /out.txt gives "/".
  const std::size_t slash = host_.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : host_.substr(0, slash);
  if (!temp_.create(dir, err)) {
    problem = path + ": " + error_text(err);
    return false;
  }
  return true;
}

bool OutputFile::flush_buffer() {
  if (err_ != 0) return false;
  const int fd = stdout_ ? STDOUT_FILENO : temp_.fd();
  if (!write_all(fd, buffer_, err_)) return false;
  buffer_.clear();
  return true;
}

void OutputFile::write(std::string_view bytes) {
  written_ += bytes.size();
  if (buffer_.size() + bytes.size() > BUFFER_BYTES && !flush_buffer()) return;
  if (bytes.size() >= BUFFER_BYTES) {
    // A piece as large as the buffer skips it. err_ is tested again because exactly BUFFER_BYTES
    // on an empty buffer gets here without a flush.
    if (err_ == 0) write_all(stdout_ ? STDOUT_FILENO : temp_.fd(), bytes, err_);
    return;
  }
  buffer_.append(bytes);
}

bool OutputFile::commit(std::string& problem) {
  const std::string name = stdout_ ? std::string("standard output") : path_;
  if (!flush_buffer()) {
    problem = name + ": " + error_text(err_);
    return false;
  }
  if (stdout_) return true;
  int err = 0;
  // Flushed before the rename, so the name never points to unfinished contents.
  if (!temp_.flush(err) || !temp_.rename_over(host_, err)) {
    problem = name + ": " + error_text(err);
    return false;
  }
  return true;
}

}  // namespace koram
