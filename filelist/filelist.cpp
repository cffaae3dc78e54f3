#include "filelist/filelist.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "areas/area_table.h"
#include "config/configuration.h"
#include "dialog/messages.h"
#include "dialog/strings.h"
#include "filelist/header.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dosfile.h"
#include "platform/file_error.h"
#include "platform/text.h"
#include "platform/text_reader.h"
#include "platform/window.h"

namespace koram {

// ---------------------------------------------------------------- entry lines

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

std::string_view column_text(std::string_view line, std::size_t column, std::size_t width) {
  if (column >= line.size()) return {};
  return line.substr(column, width);
}

std::size_t header_block::used() const {
  std::size_t n = 0;
  for (const std::string& l : lines) n += l.size() + 1;
  return n;
}

void FileList::clear() {
  entries = {};
  header = {};
  total_bytes_text.clear();
  blocks.clear();
  on_disk = {};
}

// ------------------------------------------------------------------ text forms

std::string listed_name_key(std::string_view first_line) {
  std::string name(first_line.substr(0, std::min(first_line.find('\n'), NAME_WIDTH)));
  trim_trailing_blanks(name);
  upper_case(name);
  return name;
}

bool is_entry_line(std::string_view line) {
  // The comma of a size text, with at least one character after it.
  if (line.size() > SIZE_COMMA_COLUMN + 1 && line[SIZE_COMMA_COLUMN] == ',') return true;
  // "OFFLINE" in place of a size, right-justified in the size column.
  static constexpr std::string_view offline = "offline";
  constexpr std::size_t OFFLINE_COLUMN = SIZE_COLUMN + SIZE_TEXT_WIDTH - offline.size();
  if (line.size() < OFFLINE_COLUMN + offline.size()) return false;
  for (std::size_t i = 0; i < offline.size(); ++i) {
    if (ascii_lower(line[OFFLINE_COLUMN + i]) != offline[i]) return false;
  }
  return true;
}

void wrap_description(std::string& text, std::size_t from) {
  std::size_t start = from;
  while (start < text.size() && text.size() - start > PIECE_MAX + 1) {
    std::size_t k = PIECE_MAX;
    while (k >= 1 && text[start + k] != ' ') --k;
    if (k >= 1) {
      text[start + k] = LINE_BREAK_MARK;
      start += k + 1;
    } else {
      // No blank: the mark goes in before the 45th character, which moves on.
      text.insert(start + PIECE_MAX, 1, LINE_BREAK_MARK);
      start += PIECE_MAX + 1;
    }
  }
}

std::string format_size_text(std::uint64_t size) {
  char buf[32];
  if (size >= 100'000'000) {
    // Too many digits for the column: megabytes (then gigabytes ...) with one
    // decimal, the comma still in the size column's sixth place.
    static constexpr const char* units[] = {"MB", "GB", "TB", "PB", "EB"};
    std::uint64_t unit = 1'000'000;
    for (const char* u : units) {
      std::uint64_t tenth = unit / 10;
      std::uint64_t tenths = size / tenth + (size % tenth >= tenth / 2 ? 1 : 0);
      if (tenths < 1'000'000 || u == units[4]) {
        std::snprintf(buf, sizeof buf, "%5llu,%llu%s", static_cast<unsigned long long>(tenths / 10),
                      static_cast<unsigned long long>(tenths % 10), u);
        return buf;
      }
      unit *= 1000;
    }
  }
  std::string s = std::to_string(size);
  switch (s.size()) {
    case 1:
      s.insert(0, "0,00");
      break;
    case 2:
      s.insert(0, "0,0");
      break;
    case 3:
      s.insert(0, "0,");
      break;
    default:
      s.insert(s.size() - 3, ",");
      break;
  }
  if (s.size() == 8) s.insert(1, ",");
  return std::string(SIZE_TEXT_WIDTH - s.size(), ' ') + s;
}

std::uint64_t size_text_value(std::string_view text) {
  std::size_t i = 0;
  auto skip_commas = [&] {
    while (i < text.size() && text[i] == ',') ++i;
  };
  for (;; ++i) {
    skip_commas();
    if (i >= text.size()) return 0;
    char c = text[i];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r') break;
  }
  std::uint64_t value = 0;
  for (;; ++i) {
    skip_commas();
    if (i >= text.size() || text[i] < '0' || text[i] > '9') break;
    if (value > (UINT64_MAX - 9) / 10) break;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  // A size of 100,000,000 bytes or more is written in tenths of megabytes,
  // gigabytes ... ("  123,5MB"): the digits read are tenths of the unit.
  if (i + 1 >= text.size() || text[i + 1] != 'B') return value;
  static constexpr std::string_view units = "MGTPE";
  const std::size_t unit = units.find(text[i]);
  if (unit == std::string_view::npos) return value;
  std::uint64_t tenth = 100'000;
  for (std::size_t u = 0; u < unit; ++u) tenth *= 1000;
  return value > UINT64_MAX / tenth ? UINT64_MAX : value * tenth;
}

std::uint64_t entry_size(const file_entry& entry) {
  if (entry.lines.empty()) return 0;
  return size_text_value(column_text(entry.lines[0], SIZE_COLUMN, SIZE_TEXT_WIDTH));
}

std::string list_total_text(const FileList& list) {
  std::uint64_t total = 0;
  for (const file_entry& entry : list.entries) total += entry_size(entry);
  std::string text = std::to_string(total);
  group_number(text);
  return text;
}

void group_number(std::string& digits) {
  if (digits.size() > 3) insert_at(",", digits, digits.size() - 3);
  if (digits.size() > 7) insert_at(",", digits, digits.size() - 7);
}

std::string date_text(const std::tm& t) {
  char buf[16];
  int year = ((t.tm_year + 1900) % 100 + 100) % 100;
  std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", (t.tm_mon + 1) % 100, t.tm_mday % 100, year);
  return buf;
}

// --------------------------------------------------------------------- reading

std::string entries_behind_end(std::string_view behind,
                               const std::function<bool(const std::string&)>& new_name,
                               std::vector<std::pair<std::string, std::string>>& left_out) {
  std::string text(behind);
  std::erase_if(text, [](char c) { return c == CTRL_Z || c == '\0'; });
  enum { outside, in_entry, skipping } state = outside;
  std::string kept;
  TextReader lines(text);
  std::string line;
  auto leave_out = [&](const char* why) {
    std::string shown(line);
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
    left_out.emplace_back(why, std::move(shown));
  };
  while (lines.get_line(line)) {
    if (line == "\n") {
      state = outside;
    } else if (line[0] == LINE_BREAK_MARK && state != outside) {
      if (state == in_entry) kept += line;
    } else if (line[0] == LINE_BREAK_MARK || !is_entry_line(line)) {
      state = outside;
      leave_out("Not an entry behind the end-of-file mark; left out: ");
    } else if (new_name(listed_name_key(line))) {
      state = in_entry;
      kept += line;
    } else {
      state = skipping;
      leave_out("Already in the list; not added again: ");
    }
    if (state == in_entry && kept.back() != '\n') kept += '\n';
  }
  return kept;
}

namespace {

// Marks in front of the newline are dropped, all of them, except the mark
// that makes a line a continuation line: a line that holds only the mark
// stays one and belongs to its entry.
void drop_end_marks(std::string& line) {
  const std::size_t keep = !line.empty() && line[0] == LINE_BREAK_MARK ? 1 : 0;
  while (line.size() >= 2 + keep && line.back() == '\n' && line[line.size() - 2] == LINE_BREAK_MARK)
    line.erase(line.size() - 2, 1);
}

// Room for the entries of a list of typical lines, taken before any is
// written; only what is used is ever paid for. A list of shorter entries
// grows beyond it as it must.
void reserve_entries(FileList& list, std::uint64_t file_bytes) {
  constexpr std::uint64_t BYTES_PER_ENTRY = 64;
  try {
    list.entries.reserve(static_cast<std::size_t>(file_bytes / BYTES_PER_ENTRY));
  } catch (const std::bad_alloc&) {
  }
}

// Adds a line to the header block when the block has room for it; otherwise
// result says why and the answer is false.
bool add_header_line(FileList& list, std::string_view text, list_read_result& result) {
  const bool too_many_lines = list.header.lines.size() >= HEADER_LINES_MAX;
  if (too_many_lines || list.header.used() + text.size() + 1 > HEADER_LIMIT) {
    result.ok = false;
    result.first = "Header is too big";
    result.second = too_many_lines ? "Must be less than 80 lines"
                                   : "Must be less than 5000 bytes( approx 60lines )";
    return false;
  }
  list.header.lines.emplace_back(text);
  return true;
}

// Reads the header block: every line ahead of the first entry line. True when
// an entry line was met; it is left in line. A header too big for its block
// sets result.ok to false.
bool read_header_block(TextReader& source, FileList& list, std::string& line,
                       list_read_result& result) {
  while (source.get_line(line)) {
    // A carriage return without its line feed at the start of a line: an
    // empty header line, then the rest of the line is looked at on its own.
    // Each of several such returns counts, so that a list written back
    // reads the same again.
    std::size_t returns = 0;
    while (returns < line.size() && line[returns] == '\r') ++returns;
    for (std::size_t i = 0; i < returns; ++i)
      if (!add_header_line(list, "\n", result)) return false;
    line.erase(0, returns);
    if (is_entry_line(line)) return true;
    if (!add_header_line(list, line, result)) return false;
  }
  return false;
}

// Reads the entries, from the first entry line (in line) to the end of the
// text, and answers the sum of their sizes. memory_message follows what is
// being made, for the report when memory runs out. warming, when not null,
// makes the entries' memory ready ahead of them.
std::uint64_t read_entries(TextReader& source, FileList& list, std::string& line,
                           list_read_result& result, const std::function<void(int)>& on_entry,
                           const char*& memory_message, MemoryWarmer* warming) {
  WarmAhead entries_ahead(warming, list.entries.data(),
                          list.entries.data() + list.entries.capacity());
  // The current entry's lines are gathered here, with the end of each,
  // and stored in the list's blocks when the entry is complete.
  std::string pending;
  std::vector<std::uint32_t> pending_ends;
  std::uint64_t total = 0;
  auto store_pending = [&] {
    if (pending.empty()) return;
    memory_message = "Not enough memory for FILE DESCRIPTIONS";
    list.entries.back().lines = list.blocks.add(pending, pending_ends);
    pending.clear();
    pending_ends.clear();
  };
  auto add_pending = [&](const std::string& text) {
    pending += text;
    pending_ends.push_back(static_cast<std::uint32_t>(pending.size()));
  };
  do {
    // Marks in front of the newline are dropped, all of them, and before
    // the line is looked at for breaking: a line written back then reads
    // the same again. (Only in front of a newline: a last line that ends
    // without one keeps its characters.)
    drop_end_marks(line);
    if (line.size() > LINE_WRAP && line.find(LINE_BREAK_MARK) == std::string::npos) {
      wrap_description(line, DESCRIPTION_COLUMN);
      result.marks_added = true;
      drop_end_marks(line);
    }
    // A mark on the very first entry line has no entry to continue: it
    // starts the first one.
    if (line[0] == LINE_BREAK_MARK && !list.entries.empty()) {
      add_pending(line);
      continue;
    }
    store_pending();
    memory_message = "Not enough memory for FILE ARRAY";
    if (list.entries.size() == list.entries.capacity()) {
      // The entries move to bigger memory and the old is given back:
      // nothing may still be warming it.
      if (warming != nullptr) warming->wait();
      list.entries.emplace_back();
      entries_ahead = WarmAhead(warming, list.entries.data() + list.entries.size(),
                                list.entries.data() + list.entries.capacity());
    } else {
      list.entries.emplace_back();
      entries_ahead.reached(list.entries.data() + list.entries.size());
    }
    add_pending(line);
    total += size_text_value(column_text(line, SIZE_COLUMN, SIZE_TEXT_WIDTH));
    if (on_entry) on_entry(list.last_entry() + 1);
  } while (source.get_line(line));
  store_pending();
  return total;
}

// Reads the entries behind the list's Ctrl-Z into the list, after those
// ahead of it; the answer is the sum of their sizes. A read that fails leaves
// the source failed.
std::uint64_t read_behind_end(TextReader& source, FileList& list, list_read_result& result,
                              const char*& memory_message, MemoryWarmer* warming) {
  std::string behind;
  if (!source.rest_behind_end(behind)) return 0;
  if (behind.empty()) return 0;
  std::unordered_set<std::string> names;
  bool names_known = false;
  const std::string kept = entries_behind_end(
      behind,
      [&](const std::string& name) {
        if (!names_known) {
          names.reserve(list.entries.size() + 16);
          for (const file_entry& e : list.entries)
            if (!e.lines.empty()) names.insert(listed_name_key(e.lines[0]));
          names_known = true;
        }
        return names.insert(name).second;
      },
      result.left_out);
  if (kept.empty()) return 0;
  // The entries may move to bigger memory: nothing may still be warming it.
  if (warming != nullptr) warming->wait();
  TextReader taken(kept);
  std::string line;
  taken.get_line(line);
  return read_entries(taken, list, line, result, {}, memory_message, nullptr);
}

list_read_result read_lines(TextReader& source, FileList& list,
                            const std::function<void(int)>& on_entry,
                            std::uint64_t file_bytes = 0) {
  list_read_result result;
  list.clear();
  reserve_entries(list, file_bytes);
  const char* memory_message = "Not enough memory for HEADER";
  // The records take about the file's bytes; the memory of a big list is
  // made ready on another thread ahead of the entries and records written
  // into it.
  constexpr std::uint64_t WARM_FROM = std::uint64_t{32} << 20;
  std::optional<MemoryWarmer> warmer;
  if (file_bytes >= WARM_FROM) warmer.emplace();
  MemoryWarmer* const warming = warmer ? &*warmer : nullptr;
  struct Unprepare {
    EntryBlocks& blocks;
    ~Unprepare() { blocks.prepare(0, nullptr); }
  } unprepare{list.blocks};
  list.blocks.prepare(
      static_cast<std::size_t>(std::min<std::uint64_t>(file_bytes + file_bytes / 8, SIZE_MAX / 2)),
      warming);
  try {
    std::string line;
    line.reserve(512);
    const bool entry_line = read_header_block(source, list, line, result);
    if (!result.ok) {
      list.clear();
      return result;
    }
    std::uint64_t total = 0;
    if (entry_line)
      total = read_entries(source, list, line, result, on_entry, memory_message, warming);
    total += read_behind_end(source, list, result, memory_message, warming);
    list.total_bytes_text = std::to_string(total);
  } catch (const std::bad_alloc&) {
    // Nothing may still be warming the memory given back.
    if (warming != nullptr) warming->wait();
    list.clear();
    result = {};
    result.ok = false;
    result.first = memory_message;
    return result;
  }
  return result;
}

}  // namespace

list_read_result read_file_list(std::string_view bytes, FileList& list,
                                const std::function<void(int)>& on_entry) {
  TextReader source(bytes);
  return read_lines(source, list, on_entry, bytes.size());
}

list_read_result read_file_list(const BlockReader& read, FileList& list,
                                const std::function<void(int)>& on_entry, bool& read_failed,
                                std::uint64_t file_bytes) {
  TextReader source(read);
  list_read_result r = read_lines(source, list, on_entry, file_bytes);
  read_failed = source.failed();
  return r;
}

// --------------------------------------------------------------------- loading

void log_left_out(std::string_view path,
                  const std::vector<std::pair<std::string, std::string>>& left_out) {
  for (std::size_t i = 0; i < left_out.size() && i < LEFT_OUT_LOGGED; ++i)
    report_error(path, left_out[i].first + left_out[i].second, true);
  if (left_out.size() > LEFT_OUT_LOGGED) {
    report_error(path,
                 std::to_string(left_out.size() - LEFT_OUT_LOGGED) +
                     " more lines behind the end-of-file mark left out",
                 true);
  }
}

void report_list_in_use(std::string_view path, bool batch) {
  if (batch) report_error(path, "is in use by another program.", true);
}

namespace {

// Loads the list file at path; create_missing, when given, is offered a
// missing file to make (answering whether it did).
bool load_list_file(FileList& list, std::string_view path, bool batch,
                    const std::function<bool()>& create_missing) {
  list.clear();
  DosFile f;
  auto open = [&] {
    return open_waiting(f, path, Access::read, Share::deny_write, "read", LIST_ATTEMPTS);
  };
  if (!open()) {
    if (f.in_use()) {
      report_list_in_use(path, batch);
      return false;
    }
    const int e = f.error();
    if (e == ENOENT && batch) {
      report_error("KOFILES does not exist", "", true);
      return false;
    }
    // A missing list is offered to be made, then opened once more.
    const bool offered = e == ENOENT && create_missing;
    if (offered && !create_missing()) return false;
    if (!offered || !open()) {
      if (f.in_use()) {
        report_list_in_use(path, batch);
      } else {
        report_error(path, error_text(f.error()), batch);
      }
      return false;
    }
  }

  std::optional<Window> progress;
  long long shown_at = now_ms_coarse();
  progress_notice(progress, batch, "Loading files. One moment please...\n", 1,
                  "Loading file area:");
  if (progress) flush_screen();

  std::function<void(int)> on_entry;
  if (progress) {
    on_entry = [&](int count) {
      // The count reaches the terminal a few times a second, not per entry,
      // and is written into the window only then.
      long long now = now_ms_coarse();
      if (now - shown_at < 100) return;
      shown_at = now;
      char num[16];
      std::snprintf(num, sizeof num, "%d", count);
      progress->put(1, 20, num);
      flush_screen();
    };
  }
  // The file is read in blocks as the entries are taken from it, and the
  // snapshot of the file is taken from the same blocks.
  int err = 0;
  SnapshotBuilder snapshot;
  BlockReader read = [&f, &err, &snapshot](char* buffer, std::size_t size) {
    long got = f.read(buffer, size);
    if (got < 0)
      err = f.error();
    else
      snapshot.add(std::string_view(buffer, static_cast<std::size_t>(got)));
    return got;
  };
  bool read_failed = false;
  const std::int64_t file_bytes = f.size();
  list_read_result r = read_file_list(read, list, on_entry, read_failed,
                                      file_bytes > 0 ? static_cast<std::uint64_t>(file_bytes) : 0);
  ListSnapshot on_disk;
  if (!read_failed && r.ok) read_failed = !finish_snapshot(f, snapshot, on_disk, err);
  f.close();
  progress.reset();
  if (read_failed) {
    list.clear();
    report_error(path, error_text(err), batch);
    return false;
  }
  if (!r.ok) {
    list.clear();
    report_error(r.first, r.second, batch);
    return false;
  }
  list.on_disk = on_disk;
  log_left_out(path, r.left_out);
  if (r.marks_added && !batch)
    report_error("Smileys added in file list.", "Ctrl-S while in area will save this.", false);
  return true;
}

}  // namespace

bool load_file_list(FileList& list, const AreaTable& areas, int area, bool batch) {
  return load_list_file(list, areas.at(area).list_file, batch,
                        [&] { return create_file_list(areas, area, 0, "0", false); });
}

bool load_file_list_path(FileList& list, std::string_view path, bool batch) {
  return load_list_file(list, path, batch, {});
}

}  // namespace koram
