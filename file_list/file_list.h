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
#include "dialog/report.h"
#include "file_list/entry_lines.h"
#include "file_list/list_outcome.h"
#include "file_list/list_snapshot.h"
#include "file_list/list_text.h"
#include "platform/files/text_reader.h"
#include "platform/machine/big_memory.h"
#include "platform/terminal/list_view.h"

namespace koram {

// Header block limits: each line counts its length plus one, and the lines
// may use at most HEADER_LIMIT of the HEADER_BYTES block, in at most
// HEADER_LINES_MAX lines.
constexpr std::size_t HEADER_BYTES = 5000;
constexpr std::size_t HEADER_LIMIT = 4900;
constexpr std::size_t HEADER_LINES_MAX = 79;

// Tries at opening a list file that another program holds, the "in use"
// countdown between them.
constexpr int LIST_ATTEMPTS = 4;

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
// it held, with the progress notice of reporter. Lines found behind the
// end-of-file mark and left out go to koram.err. The answer is done, or
// done_with_remark when line-break marks were added to entries; in_use,
// missing or failed leave the list empty. Nothing is reported: the caller
// hands the answer on (a missing list may first be offered for creation,
// screen/list_questions.h).
ListOutcome load_file_list(FileList& list, const AreaTable& areas, int area, Reporter& reporter);
// The same for a list file named directly.
ListOutcome load_file_list_path(FileList& list, std::string_view path, Reporter& reporter);

}  // namespace koram
