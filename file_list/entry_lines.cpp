// The records that hold an entry's lines: an entry's own, and the blocks
// a list read from a file keeps them in.
#include "file_list/entry_lines.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace koram {

namespace {

// Records in blocks start on even addresses (see EntryLines).
constexpr std::size_t RECORD_ALIGN = 2;

void store(char* p, std::uint32_t v, std::size_t width) {
  if (width == 2) {
    const auto narrow = static_cast<std::uint16_t>(v);
    std::memcpy(p, &narrow, sizeof narrow);
  } else {
    std::memcpy(p, &v, sizeof v);
  }
}

// The end of each line of text: after each newline, and at the end of the
// text when its last line has none.
std::vector<std::uint32_t> line_ends(std::string_view text) {
  std::vector<std::uint32_t> ends;
  const char* begin = text.data();
  const char* p = begin;
  const char* end = begin + text.size();
  while (p < end) {
    const char* nl =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    p = nl == nullptr ? end : nl + 1;
    ends.push_back(static_cast<std::uint32_t>(p - begin));
  }
  return ends;
}

}  // namespace

std::size_t EntryLines::record_bytes(std::size_t text_size, std::size_t lines) {
  // The lengths are kept in 32 bits; a longer entry cannot be held.
  if (text_size > UINT32_MAX) throw std::bad_alloc();
  return 4 + field_width(static_cast<std::uint32_t>(text_size)) * (1 + lines) + text_size;
}

void EntryLines::write_record(char* r, std::string_view text, std::span<const std::uint32_t> ends) {
  const auto size = static_cast<std::uint32_t>(text.size());
  const std::size_t width = field_width(size);
  store(r, size, 4);
  r += 4;
  store(r, static_cast<std::uint32_t>(ends.size()), width);
  r += width;
  for (std::uint32_t end : ends) {
    store(r, end, width);
    r += width;
  }
  if (!text.empty()) std::memcpy(r, text.data(), text.size());
}

char* EntryLines::copy_dos(char* out) const {
  if (bits_ == 0) return out;
  const char* r = record();
  const std::size_t width = field_width(read_field(r, 4));
  const std::uint32_t lines = read_field(r + 4, width);
  const char* ends = r + 4 + width;
  const char* text = ends + width * lines;
  std::uint32_t start = 0;
  for (std::uint32_t i = 0; i < lines; ++i) {
    const std::uint32_t end = read_field(ends + width * i, width);
    const bool newline = text[end - 1] == '\n';
    const std::uint32_t bytes = end - start - (newline ? 1 : 0);
    std::memcpy(out, text + start, bytes);
    out += bytes;
    if (newline) {
      *out++ = '\r';
      *out++ = '\n';
    }
    start = end;
  }
  return out;
}

void EntryLines::release() {
  if ((bits_ & 1) != 0) std::unique_ptr<char[]>(record()).reset();
  bits_ = 0;
}

void EntryLines::assign_owned(std::string_view text) {
  if (text.empty()) {
    release();
    return;
  }
  // The old record may hold text: the new one is made first.
  const std::vector<std::uint32_t> ends = line_ends(text);
  auto owned = std::make_unique_for_overwrite<char[]>(record_bytes(text.size(), ends.size()));
  write_record(owned.get(), text, ends);
  release();
  bits_ = reinterpret_cast<std::uintptr_t>(owned.release()) | 1;
}

EntryLines EntryLines::from_text(std::string_view text) {
  EntryLines lines;
  lines.assign_owned(text);
  return lines;
}

EntryLines::EntryLines(const EntryLines& other) {
  if (other.bits_ == 0) return;
  const std::size_t bytes = record_bytes(other.text_size(), other.line_count());
  auto owned = std::make_unique_for_overwrite<char[]>(bytes);
  std::memcpy(owned.get(), other.record(), bytes);
  bits_ = reinterpret_cast<std::uintptr_t>(owned.release()) | 1;
}

EntryLines& EntryLines::operator=(const EntryLines& other) {
  if (this != &other) *this = EntryLines(other);
  return *this;
}

EntryLines& EntryLines::operator=(EntryLines&& other) noexcept {
  if (this != &other) {
    release();
    bits_ = std::exchange(other.bits_, 0);
  }
  return *this;
}

// The changes below are rare (a sysop's edit): each makes the new text and
// takes it into a record of the entry's own.
void EntryLines::set(std::size_t i, std::string_view line) {
  const std::string_view all = text();
  const std::size_t lines = size();
  const std::size_t start = i == 0 ? 0 : i <= lines ? line_end(i - 1) : all.size();
  const std::size_t end = i < lines ? line_end(i) : all.size();
  std::string stored(line.empty() ? std::string_view("\n") : line);
  // Another line follows: this one must end in its newline.
  if (end < all.size() && stored.back() != '\n') stored += '\n';
  std::string changed(all);
  changed.replace(start, end - start, stored);
  assign_owned(changed);
}

void EntryLines::push_back(std::string_view line) {
  std::string changed(text());
  if (!changed.empty() && changed.back() != '\n') changed += '\n';
  if (line.empty())
    changed += '\n';
  else
    changed.append(line);
  assign_owned(changed);
}

void EntryLines::truncate(std::size_t n) {
  if (n == 0) {
    clear();
    return;
  }
  if (n >= size()) return;
  assign_owned(text().substr(0, line_end(n - 1)));
}

bool EntryLines::overwrite_first(std::size_t column, std::string_view field) {
  if (bits_ == 0) return column == 0 && field.empty();
  const std::string_view first = (*this)[0];
  const std::size_t end = first.back() == '\n' ? first.size() - 1 : first.size();
  if (column > end || field.size() > end - column) return false;
  if (field.find('\n') != std::string_view::npos) {
    // A newline in the field makes a new line: the line ends change.
    std::string changed(text());
    changed.replace(column, field.size(), field);
    assign_owned(changed);
  } else if (!field.empty()) {
    std::memcpy(text_start() + column, field.data(), field.size());
  }
  return true;
}

EntryLines EntryBlocks::add(std::string_view text, std::span<const std::uint32_t> line_ends) {
  EntryLines lines;
  if (text.empty()) return lines;
  const std::size_t bytes = EntryLines::record_bytes(text.size(), line_ends.size());
  const std::size_t taken = (bytes + RECORD_ALIGN - 1) / RECORD_ALIGN * RECORD_ALIGN;
  if (taken > room_) {
    // Blocks grow with the list, from 64 KB to 32 MB; a record bigger than
    // that has a block to itself. The first block of a list being read is
    // as big as the list is expected to take: memory not written is not
    // paid for.
    constexpr std::size_t FIRST = std::size_t{64} << 10, LARGEST = std::size_t{32} << 20;
    std::size_t size =
        blocks_.empty() ? std::max(FIRST, expected_) : std::min(LARGEST, 2 * last_block_);
    size = std::max(size, taken);
    blocks_.reserve(blocks_.size() + 1);
    blocks_.emplace_back(static_cast<char*>(big_allocate(size)), BlockFree{size});
    free_ = blocks_.back().get();
    room_ = size;
    last_block_ = size;
    if (warmer_ != nullptr) ahead_ = WarmAhead(warmer_, free_, free_ + room_);
  }
  EntryLines::write_record(free_, text, line_ends);
  lines.bits_ = reinterpret_cast<std::uintptr_t>(free_);
  free_ += taken;
  room_ -= taken;
  ahead_.reached(free_);
  return lines;
}

void EntryBlocks::clear() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  free_ = nullptr;
  room_ = 0;
  last_block_ = 0;
  ahead_ = WarmAhead();
}

}  // namespace koram
