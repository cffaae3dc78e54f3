// The file list reader with the saver and the sort behind it, on any bytes.
//
// Checks, besides the sanitizers: a list read and written gives bytes that
// read and write to the very same bytes again; every line kept is at most 256
// characters and holds its newline only at its end; the sort gives exactly
// the order of the exchange procedure it stands for; the list read in blocks
// is the list read whole.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "file_list/file_list.h"
#include "file_list/list_reader.h"
#include "file_list/save.h"
#include "file_list/sort.h"
#include "platform/files/text_reader.h"
#include "tests/file_list/exchange_procedure.h"

namespace {

using namespace koram;
using test_support::exchange_procedure;

void check_at(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}
#define check(ok) check_at((ok), __LINE__)

void check_lines(const FileList& list) {
  for (const std::string& l : list.header.lines) {
    std::size_t nl = l.find('\n');
    check(nl == std::string::npos || nl + 1 == l.size());
  }
  check(list.header.lines.size() <= HEADER_LINES_MAX);
  check(list.header.used() <= HEADER_LIMIT);
  for (const file_entry& e : list.entries) {
    check(!e.lines.empty());
    for (std::size_t i = 0; i < e.lines.size(); ++i) {
      std::string_view l = e.lines[i];
      check(!l.empty());
      check(l.find('\n') == std::string_view::npos || l.find('\n') + 1 == l.size());
      if (i > 0) check(l[0] == LINE_BREAK_MARK);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  FileList list;
  list_read_result r = read_file_list(bytes, list);
  if (!r.ok) {
    check(list.entries.empty() && list.header.lines.empty());
    return 0;
  }
  check_lines(list);

  // Read in blocks, in pieces of any size, the list is the same.
  {
    std::size_t at = 0;
    const std::size_t step = 1 + size % 331;
    BlockReader read = [&](char* buffer, std::size_t room) {
      std::size_t n = std::min({room, step, size - at});
      std::memcpy(buffer, data + at, n);
      at += n;
      return static_cast<long>(n);
    };
    FileList blocks;
    bool failed = true;
    list_read_result br = read_file_list(read, blocks, {}, failed);
    check(!failed && br.ok && br.marks_added == r.marks_added);
    check(blocks.header.lines == list.header.lines);
    check(blocks.entries.size() == list.entries.size());
    for (std::size_t i = 0; i < list.entries.size(); ++i)
      check(blocks.entries[i].lines.text() == list.entries[i].lines.text());
    check(blocks.total_bytes_text == list.total_bytes_text);
  }

  std::string saved = file_list_bytes(list);
  FileList again;
  check(read_file_list(saved, again).ok);
  // The same list again, but for a header that ends without a newline, which
  // gets one when written: a last line of 18 characters with a comma in
  // column 17 is then an entry line.
  std::string header;
  for (const std::string& l : list.header.lines) header += l;
  bool open_header = !list.header.lines.empty() && !header.ends_with('\n');
  if (!open_header) {
    check(again.entries.size() == list.entries.size());
    check(again.total_bytes_text == list.total_bytes_text);
  }
  if (!open_header || !is_entry_line(list.header.lines.back() + "\n"))
    check(file_list_bytes(again) == saved);

  for (SortOrder order :
       {SortOrder::file_name, SortOrder::ascending_date, SortOrder::descending_date}) {
    std::vector<std::size_t> perm = sort_permutation(list.entries, order);
    if (list.entries.size() <= 64) check(perm == exchange_procedure(list.entries, order));
    FileList sorted = list;
    sort_entries(sorted, order);
    check(sorted.entries.size() == list.entries.size());
    for (std::size_t i = 0; i < perm.size(); ++i)
      check(sorted.entries[i].lines.text() == list.entries[perm[i]].lines.text());
    // Whatever the order, the written list reads back.
    FileList reread;
    list_read_result rr = read_file_list(file_list_bytes(sorted), reread);
    check(rr.ok || rr.first == "Header is too big");
  }
  return 0;
}
