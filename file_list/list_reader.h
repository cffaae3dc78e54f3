// The parser of a list's text: a list file's bytes, whole or read in
// blocks, made into a FileList.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file_list/file_list.h"
#include "platform/files/text_reader.h"

namespace koram {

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

}  // namespace koram
