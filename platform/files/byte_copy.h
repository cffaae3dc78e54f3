// Moving the bytes of one open file into another, a piece at a time, so the
// caller can show how far it has got between pieces. The kernel copies the
// bytes itself (copy_file_range) where both files allow it; otherwise, and
// after any failure of that call, they go through the caller's buffer with
// read and write, which also tells a failed read from a failed write.
#pragma once

#include <cstddef>
#include <span>

namespace koram {

class ByteCopier {
 public:
  enum class Side { none, source, target };

  // Both descriptors are used from their current offsets, which the copy
  // moves on. A piece is at most buffer.size() bytes.
  ByteCopier(int from_fd, int to_fd, std::span<char> buffer)
      : from_(from_fd), to_(to_fd), buffer_(buffer) {}

  // Copies the next piece: the bytes copied, 0 at the source's end, -1 on a
  // failure, with failed_side() and error() telling which file and why.
  long next();

  Side failed_side() const { return failed_; }
  int error() const { return err_; }

 private:
  long through_buffer();

  int from_;
  int to_;
  std::span<char> buffer_;
  bool in_kernel_ = true;
  Side failed_ = Side::none;
  int err_ = 0;
};

}  // namespace koram
