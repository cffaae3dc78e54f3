// The parser of a list's text: the header block, the entries, the uploads
// behind the Ctrl-Z that ends the text.
#include "file_list/list_reader.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "file_list/file_list.h"
#include "platform/files/text_reader.h"
#include "platform/machine/big_memory.h"

namespace koram {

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

}  // namespace koram
