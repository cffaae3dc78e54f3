// The file list: one area's KOFILES.BBS in memory.
//
// KOFILES.BBS is a DOS text file of CP437 bytes: lines end in CR LF (one '\n'
// in memory) and a Ctrl-Z ends the text. Every line is read whole, however
// long it is.
//
// The file is a header block followed by the entries. The header block is
// every line ahead of the first entry line. A line is an entry line when
// column 17 (from 0) holds a comma and the line is longer than 18 characters,
// or when columns 14..20 read "offline" in any case. From the first entry
// line on, a line whose first byte is the line-break mark (2) continues the
// entry above it; every other line, a blank one too, starts a new entry.
//
// First line of an entry:
//
//   columns  0..11  name, left-justified
//   columns 12..20  size text ("    0,005", "1,234,567", "  OFFLINE" ...)
//   columns 21..22  blanks
//   columns 23..30  date text mm-dd-yy
//   columns 31..32  blanks
//   column  33 on   description; pieces of at most 44 characters separated
//                   by line-break marks, continued on lines that begin with
//                   the mark
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "areas/area_table.h"
#include "filelist/list_snapshot.h"
#include "platform/big_memory.h"
#include "platform/list_view.h"
#include "platform/text_reader.h"

namespace koram {

constexpr char LINE_BREAK_MARK = '\x02';

// The longest line the description editor writes when it builds an entry's
// lines (newline counted). Lines read from a file keep their length.
constexpr std::size_t LINE_KEEP = 256;
// A first line longer than this (newline counted) and without any mark gets
// its description broken into pieces on loading.
constexpr std::size_t LINE_WRAP = 78;
constexpr std::size_t PIECE_MAX = 44;

constexpr std::size_t NAME_COLUMN = 0;
constexpr std::size_t NAME_WIDTH = 12;
constexpr std::size_t SIZE_COLUMN = 12;
constexpr std::size_t SIZE_TEXT_WIDTH = 9;
constexpr std::size_t SIZE_COMMA_COLUMN = 17;
constexpr std::size_t DATE_COLUMN = 23;
constexpr std::size_t DATE_TEXT_WIDTH = 8;
constexpr std::size_t DESCRIPTION_COLUMN = 33;

// Header block limits: each line counts its length plus one, and the lines
// may use at most HEADER_LIMIT of the HEADER_BYTES block, in at most
// HEADER_LINES_MAX lines.
constexpr std::size_t HEADER_BYTES = 5000;
constexpr std::size_t HEADER_LIMIT = 4900;
constexpr std::size_t HEADER_LINES_MAX = 79;

// Tries at opening a list file that another program holds, the "in use"
// countdown between them.
constexpr int LIST_ATTEMPTS = 4;

// A list given up because another program holds it. A batch run logs the
// path in koram.err, so an unattended run says which list it skipped; on
// screen the sysop has watched the countdown and nothing more is shown.
void report_list_in_use(std::string_view path, bool batch);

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

class file_entry {
 public:
  file_entry() = default;
  explicit file_entry(std::string_view first_line) : lines(first_line) {}

  // lines[0] is the first line, lines[1] ... the continuation lines, each
  // with its leading mark.
  EntryLines lines;
  // 1 = tagged.
  std::uint8_t tag = 0;

  // Index of the last line: 0 when there is no continuation line.
  int last_line() const { return static_cast<int>(lines.size()) - 1; }
};

// The characters of line from column on, at most width of them; empty when
// the line ends before column. The newline counts as a character here.
std::string_view column_text(std::string_view line, std::size_t column, std::size_t width);

// Writes a field (size text, date text ...) into the entry's first line from
// column on. A first line that ends before the field's end is never written
// past its end: it is left as it is and the answer is false.
inline bool write_column(file_entry& entry, std::size_t column, std::string_view field) {
  return entry.lines.overwrite_first(column, field);
}

// The header block: every line ahead of the first entry line, as read.
struct header_block {
  std::vector<std::string> lines;
  int last_header_line() const { return static_cast<int>(lines.size()) - 1; }
  // Bytes the lines take in the block: each line's length plus one.
  std::size_t used() const;
};

// One area's list in memory. The number of entries has no fixed limit.
struct FileList {
  BigVector<file_entry> entries;
  header_block header;
  // Decimal digits, not grouped, of the sum of all entries' sizes as loaded.
  std::string total_bytes_text;
  // The records of the entries as read.
  EntryBlocks blocks;
  // The list file as it was loaded or last written; unknown for a list that
  // came from no file.
  ListSnapshot on_disk;

  // Index of the last entry, -1 when the list is empty.
  int last_entry() const { return static_cast<int>(entries.size()) - 1; }
  void clear();
};

// The list of the area being worked on, and the view of it. The view's
// fields are the list's last_entry, top_entry, bottom_entry, cursor_row and
// current_entry; the entry the single-file commands act on is
// view.selected.
struct OpenList {
  FileList list;
  list_view view;
};

// Loads the list file of area (an index into areas) into list, replacing what
// it held. batch: no windows, reports to koram.err, progress to standard
// output. On screen a missing list file is offered for creation. On false
// the list is left empty; every reason has been reported.
bool load_file_list(FileList& list, const AreaTable& areas, int area, bool batch);
// The same for a list file named directly; a missing file is reported as
// missing.
bool load_file_list_path(FileList& list, std::string_view path, bool batch);

// What reading a list's bytes found.
struct list_read_result {
  bool ok = true;
  // The report when ok is false (second line often empty).
  std::string first, second;
  // Line-break marks were put into a long first line.
  bool marks_added = false;
  // Lines behind the Ctrl-Z that ends the text and were not taken in: each
  // with the reason, for koram.err.
  std::vector<std::pair<std::string, std::string>> left_out;
};

// Reads the bytes of a list file (DOS text: CR LF is one newline, a Ctrl-Z
// ends the text) into list, replacing what it held. on_entry, when given, is
// called with the number of entries each time an entry starts. The file
// loader and the fuzzer both go through here.
list_read_result read_file_list(std::string_view bytes, FileList& list,
                                const std::function<void(int)>& on_entry = {});

// The same from a file read in blocks, so the list's bytes are never all in
// memory beside the list. A read that fails sets read_failed; the list then
// holds what came before the error (the caller throws it away). file_bytes,
// the file's size when known, lets room for its entries be taken at once.
list_read_result read_file_list(const BlockReader& read, FileList& list,
                                const std::function<void(int)>& on_entry, bool& read_failed,
                                std::uint64_t file_bytes = 0);

// An entry's name as files are looked for and entries told apart: the name
// column of its first line without trailing blanks, upper-cased.
std::string listed_name_key(std::string_view first_line);

// The text behind the Ctrl-Z that ends a list, where a program that appends
// in binary mode puts an upload: its entries, as list lines ending in '\n'.
// Ctrl-Z and NUL bytes there are padding. Each entry line is taken with the
// continuation lines directly after it (a blank line ends them) when
// new_name, given its listed_name_key, answers that the list does not hold
// that name yet (and notes it); every other line is left out and added to
// left_out with the reason.
std::string entries_behind_end(std::string_view behind,
                               const std::function<bool(const std::string&)>& new_name,
                               std::vector<std::pair<std::string, std::string>>& left_out);

// Writes the lines entries_behind_end left out to koram.err, each with the
// list's path: the first LEFT_OUT_LOGGED of them, then how many more there
// were, so that a block of junk behind the Ctrl-Z cannot flood the log.
constexpr std::size_t LEFT_OUT_LOGGED = 10;
void log_left_out(std::string_view path,
                  const std::vector<std::pair<std::string, std::string>>& left_out);

// The entry-line tests.
bool is_entry_line(std::string_view line);

// Breaks a description (the text from column 33 on, ending in the line's
// newline) in place into pieces of at most 44 characters by putting
// line-break marks into it: in place of the last blank that keeps a piece
// short enough, or, when the piece has no blank, inserted before its 45th
// character, so that no character is lost.
void wrap_description(std::string& text, std::size_t from = 0);

// The 9-column size text: "    0,005", "    0,999", "    1,000", "  123,456",
// "1,234,567", "12345,678". Sizes of 100,000,000 bytes and more are given in
// megabytes (1,000,000 bytes) with one decimal, "  100,0MB" ... "99999,9MB",
// then in gigabytes and terabytes the same way ("  123,4GB"), so the text
// keeps its 9 columns and its comma in column 17.
std::string format_size_text(std::uint64_t size);

// A size text read as a number: commas deleted, blanks skipped, the leading
// decimal digits read ("  OFFLINE" is 0). Digits followed by MB, GB ... are
// tenths of that unit ("  123,5MB" is 123,500,000).
std::uint64_t size_text_value(std::string_view text);

// The size column of an entry's first line read as a number.
std::uint64_t entry_size(const file_entry& entry);

// Comma grouping in place: a comma before the last three characters of a
// text longer than 3, then one before the last seven when the text has become
// longer than 7 ("1234567890" becomes "1234,567,890").
void group_number(std::string& digits);

// The byte total of a list's entries, comma-grouped, counted afresh.
std::string list_total_text(const FileList& list);

// The date text mm-dd-yy.
std::string date_text(const std::tm& t);

}  // namespace koram
