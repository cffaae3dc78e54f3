// A new file's content gathered into blocks and written as it is produced.
#include "platform/files/block_writer.h"

#include <fcntl.h>
#include <sys/types.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/files/descriptor.h"

namespace koram {
namespace {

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

}  // namespace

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

}  // namespace koram
