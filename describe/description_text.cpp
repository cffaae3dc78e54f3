#include "describe/description_text.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "file_list/entry_field.h"
#include "platform/files/text.h"
#include "platform/programs/archive.h"

namespace koram {

namespace {

// The longest line an entry stores, newline counted.
constexpr std::size_t STORED_LINE_MAX = LINE_KEEP;
// A description file is read in pieces of at most this many characters: a
// line, or the next part of a longer one.
constexpr std::size_t DIZ_PIECE = 79;
// A piece longer than this, newline counted, makes a file of long lines.
constexpr std::size_t DIZ_SHORT_MAX = EDIT_LINE_WIDTH + 1;
constexpr char CTRL_Z = '\x1A';

// Adds the pieces of one stored line (newline and leading mark already
// taken off) to lines, carrying a piece that is too long for an edit line on
// into the next ones.
void add_pieces(std::string_view text, std::vector<std::string>& lines) {
  for (;;) {
    const std::size_t mark = text.find(LINE_BREAK_MARK);
    std::string_view piece = text.substr(0, mark);
    do {
      if (lines.size() >= static_cast<std::size_t>(EDIT_LINES_MAX)) return;
      lines.emplace_back(piece.substr(0, EDIT_LINE_WIDTH));
      piece.remove_prefix(std::min(piece.size(), EDIT_LINE_WIDTH));
    } while (!piece.empty());
    if (mark == std::string_view::npos) return;
    text.remove_prefix(mark + 1);
  }
}

std::string_view without_newline(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  return line;
}

// A description file as DOS reads it in text mode: the text ends at a
// Ctrl-Z, and CR LF is one newline. NUL bytes are dropped; they would end a
// line early on every screen and have no place in a list file.
std::string dos_text(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find(CTRL_Z));
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\0') continue;
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text.push_back(c);
  }
  return text;
}

// The text in pieces as a line reader with a buffer of 80 reads it: up to
// and with the next newline, or the next 79 characters of a longer line.
std::vector<std::string_view> read_pieces(std::string_view text) {
  std::vector<std::string_view> pieces;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    const std::size_t line = newline == std::string_view::npos ? text.size() : newline + 1;
    const std::size_t take = std::min(line, DIZ_PIECE);
    pieces.push_back(text.substr(0, take));
    text.remove_prefix(take);
  }
  return pieces;
}

// Cuts a joined text into edit lines: a rest of at most 44 characters is the
// last line; otherwise the line ends at the last blank at positions 44 down
// to 2 (the blank dropped) or just behind a comma at positions 43 down to 2,
// whichever comes first from the right, and failing both after 44
// characters.
void wrap_joined(std::string_view rest, int max_lines, std::vector<std::string>& lines) {
  while (static_cast<int>(lines.size()) < max_lines) {
    if (rest.size() <= EDIT_LINE_WIDTH) {
      lines.emplace_back(rest);
      return;
    }
    std::size_t cut = EDIT_LINE_WIDTH;
    std::size_t next = EDIT_LINE_WIDTH;
    for (std::size_t k = EDIT_LINE_WIDTH; k >= 2; --k) {
      if (rest[k] == ' ') {
        cut = k;
        next = k + 1;
        break;
      }
      if (rest[k] == ',' && k < EDIT_LINE_WIDTH) {
        cut = k + 1;
        next = k + 1;
        break;
      }
    }
    lines.emplace_back(rest.substr(0, cut));
    rest.remove_prefix(next);
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A size text right-justified in the size column: filled with blanks to 9
// characters, then the trailing blanks moved to the front.
std::string right_justified(std::string_view size) {
  std::string text(size.substr(0, SIZE_TEXT_WIDTH));
  text.resize(SIZE_TEXT_WIDTH, ' ');
  const std::size_t end = text.find_last_not_of(' ');
  const std::size_t trailing = end == std::string::npos ? 0 : SIZE_TEXT_WIDTH - 1 - end;
  return std::string(trailing, ' ') + text.substr(0, SIZE_TEXT_WIDTH - trailing);
}

// The size column of a big file as the list writes it: "  123,4MB" and the
// like, up to "99999,9EB".
bool big_size_column(std::string_view column) {
  if (column.size() != SIZE_TEXT_WIDTH) return false;
  const std::size_t comma = SIZE_COMMA_COLUMN - SIZE_COLUMN;
  std::size_t i = 0;
  while (i < comma && column[i] == ' ') ++i;
  if (i == comma) return false;
  for (; i < comma; ++i)
    if (!is_digit(column[i])) return false;
  if (column[comma] != ',' || !is_digit(column[comma + 1])) return false;
  const std::string_view unit = column.substr(comma + 2);
  return unit == "MB" || unit == "GB" || unit == "TB" || unit == "PB" || unit == "EB";
}

// The number of a size of plain digits and commas; nothing for any other
// text, or a number too large to hold.
std::optional<std::uint64_t> plain_size(std::string_view text) {
  std::uint64_t value = 0;
  bool digits = false;
  for (char c : text) {
    if (c == ',') continue;
    if (!is_digit(c)) return std::nullopt;
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    value = value * 10 + d;
    digits = true;
  }
  if (!digits) return std::nullopt;
  return value;
}

std::string trimmed(std::string_view text) {
  std::string out(text);
  trim_blanks(out);
  return out;
}

}  // namespace

std::vector<std::string> description_lines_from_entry(const file_entry& entry) {
  std::vector<std::string> lines;
  if (entry.lines.empty()) {
    lines.emplace_back();
    return lines;
  }
  const std::string_view first = entry.lines[0];
  add_pieces(first.size() > DESCRIPTION_COLUMN ? without_newline(first.substr(DESCRIPTION_COLUMN))
                                               : std::string_view(),
             lines);
  for (std::size_t i = 1; i < entry.lines.size(); ++i) {
    std::string_view line = without_newline(entry.lines[i]);
    if (!line.empty()) line.remove_prefix(1);
    add_pieces(line, lines);
  }
  return lines;
}

std::vector<std::string> description_lines_from_file(std::string_view bytes, int max_lines) {
  std::vector<std::string> lines;
  if (max_lines <= 0) return lines;
  const std::string text = dos_text(bytes);
  const std::vector<std::string_view> pieces = read_pieces(text);
  // A last line without its newline is measured as if it had one.
  const bool long_lines = std::any_of(pieces.begin(), pieces.end(), [](std::string_view p) {
    return p.size() + (p.back() == '\n' ? 0 : 1) > DIZ_SHORT_MAX;
  });
  if (!long_lines) {
    for (std::string_view p : pieces) {
      if (static_cast<int>(lines.size()) >= max_lines) break;
      lines.emplace_back(without_newline(p));
    }
    return lines;
  }
  std::string joined;
  joined.reserve(text.size() + 2);
  for (std::string_view p : pieces) {
    joined += without_newline(p);
    joined += ' ';
  }
  trim_blanks(joined);
  wrap_joined(joined, max_lines, lines);
  return lines;
}

std::string entry_name_error(std::string_view name) {
  std::string plain(name);
  trim_trailing_blanks(plain);
  const bool printable = std::all_of(plain.begin(), plain.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) <= 126;
  });
  if (!printable || !plain_file_name(plain)) return "\"" + plain + "\" is not a file name";
  return "";
}

std::string size_text_error(std::string_view size) {
  const std::string text = trimmed(size);
  if (same_ignoring_case(text, "OFFLINE")) return "";
  if (plain_size(text)) return "";
  if (big_size_column(right_justified(size))) return "";
  return "\"" + text + "\" is not a file size";
}

std::string stored_size_text(std::string_view size) {
  const std::string text = trimmed(size);
  if (same_ignoring_case(text, "OFFLINE")) return std::string(OFFLINE_SIZE_TEXT);
  if (const std::optional<std::uint64_t> value = plain_size(text)) return format_size_text(*value);
  return right_justified(size);
}

std::optional<RebuiltEntry> rebuild_entry(std::string_view name, std::string_view size_text,
                                          std::string_view date_text,
                                          std::span<const std::string> edit_lines,
                                          std::string* why) {
  std::string error = entry_name_error(name);
  if (error.empty()) error = size_text_error(size_text);
  if (!error.empty()) {
    if (why != nullptr) *why = error;
    return std::nullopt;
  }
  RebuiltEntry out;
  std::string text(name.substr(0, NAME_WIDTH));
  text.resize(NAME_WIDTH, ' ');
  text += stored_size_text(size_text);
  text += "  ";
  text += date_text;
  text += "  ";
  if (!edit_lines.empty()) text += edit_lines[0];
  trim_trailing_blanks(text);

  const std::size_t slots = std::min(edit_lines.size(), static_cast<std::size_t>(EDIT_LINES_MAX));
  for (std::size_t i = 1; i < slots; ++i) {
    std::string slot = edit_lines[i];
    trim_trailing_blanks(slot);
    // An empty line ends the description before the length is looked at, so
    // a text that has just reached the limit is never followed by a line
    // holding nothing but its newline.
    if (slot.empty()) break;
    if (text.size() + slot.size() + 2 > STORED_LINE_MAX) {
      out.lines.push_back(text + '\n');
      ++out.new_lines;
      text.clear();
    }
    if (out.lines.empty() && text.size() <= DESCRIPTION_COLUMN) {
      // No description on the first line yet: this line takes column 33.
      text.resize(DESCRIPTION_COLUMN, ' ');
      text += slot;
    } else {
      text += LINE_BREAK_MARK;
      text += slot;
    }
  }
  out.lines.push_back(text + '\n');
  return out;
}

void store_rebuilt_entry(file_entry& entry, const RebuiltEntry& rebuilt) {
  EntryLines lines;
  for (const std::string& line : rebuilt.lines) lines.push_back(line);
  entry.lines = std::move(lines);
}

std::optional<std::vector<std::string>> extract_description(const std::string& host_path,
                                                            std::string_view name_column,
                                                            int diz_lines,
                                                            const std::function<bool()>& stop,
                                                            bool* stopped) {
  if (stopped != nullptr) *stopped = false;
  if (diz_lines <= 0) return std::nullopt;
  const ArchiveKind kind = archive_kind(name_column);
  if (kind == ArchiveKind::none) return std::nullopt;
  ArchiveSearch search;
  search.stop = stop;
  const std::optional<ArchiveDescription> found =
      read_archive_description(host_path, kind, search, stopped);
  if (!found) return std::nullopt;
  return description_lines_from_file(found->bytes, std::min(diz_lines, EDIT_LINES_MAX));
}

}  // namespace koram
