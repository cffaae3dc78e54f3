#include "platform/files/byte_copy.h"

#include <unistd.h>

#include <cerrno>

#include "platform/files/descriptor.h"
#include "platform/files/dos_file.h"

namespace koram {

long ByteCopier::next() {
  if (buffer_.empty()) {
    failed_ = Side::target;
    err_ = EINVAL;
    return -1;
  }
  if (in_kernel_) {
    platform_init();
    for (;;) {
      const ssize_t n = copy_file_range(from_, nullptr, to_, nullptr, buffer_.size(), 0);
      if (n > 0) return static_cast<long>(n);
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    // Nothing was copied: a failure, a pair of files the kernel will not copy
    // between, or the end. Some file systems answer 0 before the end, so the
    // buffer takes over and settles which it is.
    in_kernel_ = false;
  }
  return through_buffer();
}

long ByteCopier::through_buffer() {
  ssize_t got;
  do {
    got = ::read(from_, buffer_.data(), buffer_.size());
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    failed_ = Side::source;
    err_ = errno;
    return -1;
  }
  if (got > 0 && !write_all(to_, buffer_.data(), static_cast<std::size_t>(got), err_)) {
    failed_ = Side::target;
    return -1;
  }
  return static_cast<long>(got);
}

}  // namespace koram
