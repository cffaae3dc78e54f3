// The lines of an entry in memory: the record that holds them back to back,
// and the blocks a list read from a file keeps its entries' records in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/machine/big_memory.h"

namespace koram {

// The lines of one entry, kept back to back in one record together with
// where each line ends, so that neither a line nor the writer ever has to
// look for a newline. Every line but the last ends in its newline; the last
// one may lack it (a file that ends without one). A line handed in without a
// newline gets one when another line follows it; a line holds no newline
// other than its last character.
//
// The record of an entry read from a list file lies in that list's blocks
// (see EntryBlocks below); any other record, and every copy, is the entry's
// own. An entry moved out of its list therefore must not outlive the list
// unless it is copied or changed first.
class EntryLines {
 public:
  EntryLines() = default;
  explicit EntryLines(std::string_view first_line) { push_back(first_line); }
  // Lines already back to back, as text() gives them.
  static EntryLines from_text(std::string_view text);

  EntryLines(const EntryLines& other);
  EntryLines& operator=(const EntryLines& other);
  EntryLines(EntryLines&& other) noexcept : bits_(std::exchange(other.bits_, 0)) {}
  EntryLines& operator=(EntryLines&& other) noexcept;
  ~EntryLines() { release(); }

  // Number of lines.
  std::size_t size() const { return bits_ == 0 ? 0 : line_count(); }
  bool empty() const { return bits_ == 0; }
  // Line i, newline included; i < size().
  std::string_view operator[](std::size_t i) const {
    const std::uint32_t start = i == 0 ? 0 : line_end(i - 1);
    return std::string_view(text_start() + start, line_end(i) - start);
  }

  // Replaces line i, or adds a line at the end; an empty line is stored as a
  // newline alone.
  void set(std::size_t i, std::string_view line);
  void push_back(std::string_view line);
  // Keeps the first n lines.
  void truncate(std::size_t n);
  void clear() { release(); }

  // All lines back to back, as they are written to the file.
  std::string_view text() const {
    return bits_ == 0 ? std::string_view() : std::string_view(text_start(), text_size());
  }
  // The most bytes copy_dos() writes: the text with a CR before each newline.
  std::size_t dos_size_most() const {
    return bits_ == 0 ? 0 : std::size_t{text_size()} + line_count();
  }
  // Writes the lines at out, which has room for dos_size_most() bytes, each
  // newline as CR LF, as they go into the file; the end of what was written.
  char* copy_dos(char* out) const;
  // For a walk over entries whose records lie scattered (a sorted list):
  // starts bringing the record into the cache, its first 192 bytes without
  // waiting for its length (most records are shorter).
  void prefetch_record() const {
    if (bits_ == 0) return;
    const char* r = record();
    __builtin_prefetch(r);
    __builtin_prefetch(r + 64);
    __builtin_prefetch(r + 128);
  }

  // Writes field into the first line from column on when all of it lies
  // before the line's newline (or its end); otherwise nothing is written and
  // the answer is false.
  bool overwrite_first(std::size_t column, std::string_view field);

 private:
  friend class EntryBlocks;
  // Takes the lines of text into a record of its own.
  void assign_owned(std::string_view text);
  // Frees a record of its own; no lines are left.
  void release();
  // Bytes a record of text with that many lines takes, and the writing of
  // one; throws std::bad_alloc for a text too long to hold.
  static std::size_t record_bytes(std::size_t text_size, std::size_t lines);
  static void write_record(char* r, std::string_view text, std::span<const std::uint32_t> ends);

  // The record: the text's length in 4 bytes; the number of lines and the
  // end of each line (one past its last character) in 2 bytes each when the
  // text is shorter than 64 KB, else in 4 bytes each; then the text.
  static std::size_t field_width(std::uint32_t text_size) { return text_size < 0x10000 ? 2 : 4; }
  static std::uint32_t read_field(const char* p, std::size_t width) {
    if (width == 2) {
      std::uint16_t v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  char* record() const { return reinterpret_cast<char*>(bits_ & ~std::uintptr_t{1}); }
  std::uint32_t text_size() const { return read_field(record(), 4); }
  std::uint32_t line_count() const { return read_field(record() + 4, field_width(text_size())); }
  std::uint32_t line_end(std::size_t i) const {
    const std::size_t width = field_width(text_size());
    return read_field(record() + 4 + width * (1 + i), width);
  }
  char* text_start() const {
    return record() + 4 + field_width(text_size()) * (1 + std::size_t{line_count()});
  }

  // The record's address, its lowest bit set when the record is this
  // entry's own allocation (records lie on even addresses); 0 when there are
  // no lines. One word, so that an entry of a list of millions is small.
  std::uintptr_t bits_ = 0;
};

// The records of a list's entries as read, in a few large blocks. Releasing
// them costs a handful of frees however many entries the list holds.
class EntryBlocks {
 public:
  EntryBlocks() = default;
  // Copied entries own their records: a copy starts empty, and blocks
  // assigned to keep their own records (their entries may still use them).
  EntryBlocks(const EntryBlocks&) {}
  EntryBlocks& operator=(const EntryBlocks&) { return *this; }
  EntryBlocks(EntryBlocks&&) noexcept = default;
  EntryBlocks& operator=(EntryBlocks&&) noexcept = default;

  // Lines whose text is given with the end of each line. Throws
  // std::bad_alloc when there is no room.
  EntryLines add(std::string_view text, std::span<const std::uint32_t> line_ends);
  // Every record is released: the entries that used them must be gone.
  void clear();

  // For a list about to be read: its records are expected to take about
  // bytes in all (the first block is made that big), and warmer, while not
  // null, makes the blocks' memory ready ahead of the records written into
  // it. The warmer must be set back to null before it goes.
  void prepare(std::size_t bytes, MemoryWarmer* warmer) {
    expected_ = bytes;
    warmer_ = warmer;
    ahead_ = WarmAhead();
    if (warmer_ != nullptr && room_ > 0) ahead_ = WarmAhead(warmer_, free_, free_ + room_);
  }

 private:
  struct BlockFree {
    std::size_t bytes;
    void operator()(char* p) const noexcept { big_free(p, bytes); }
  };
  std::vector<std::unique_ptr<char[], BlockFree>> blocks_;
  char* free_ = nullptr;
  std::size_t room_ = 0;        // bytes left in the last block
  std::size_t last_block_ = 0;  // size of the last block
  std::size_t expected_ = 0;    // bytes the records of a list being read may take
  MemoryWarmer* warmer_ = nullptr;
  WarmAhead ahead_;
};

}  // namespace koram
