/*
 * Turns a file list in another layout into entries of an area's own list, in two steps that meet
 * in ForeignEntry. Reading loads the file whole and parses it line by line, parting the entries by
 * whether their name passes dos_file_name. Adding then looks for each new name's file on disk and
 * lays out name, size, date and wrapped description as the lines of a list entry. The parsed
 * entries own their text, so they outlive the bytes they were read from.
 */
#include "file_list/foreign_list.h"

#include <sys/stat.h>

#include <string>
#include <unordered_set>

#include "file_list/entry_field.h"
#include "file_list/list_text.h"
#include "file_list/locator.h"
#include "platform/files/dos_file.h"
#include "platform/files/dos_path.h"
#include "platform/files/file_error.h"
#include "platform/files/text.h"

namespace koram {

namespace {

constexpr std::string_view NOT_IN_DOS_NAMES = " \"*+,/:;<=>?[\\]|";

bool blank_or_tab(char c) { return c == ' ' || c == '\t'; }

std::string_view skip_blanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && blank_or_tab(text[i])) ++i;
  return text.substr(i);
}

// A description's text: tabs as blanks, no blanks at either end.
std::string description_text(std::string_view text) {
  std::string out(skip_blanks(text));
  // Tabs become blanks before the trim, so that a tab at the end goes away with the trailing
  // blanks.
  replace_char(out, '\t', ' ');
  trim_trailing_blanks(out);
  return out;
}

// The text of a continuation line.
std::string continuation_text(std::string_view line) {
  std::string_view text = skip_blanks(line);
  // At most one mark is taken off: "|  fifth" gives "fifth", while "|| x" keeps its second bar and
  // gives "| x".
  if (!text.empty() && (text[0] == '|' || text[0] == '+')) text.remove_prefix(1);
  return description_text(text);
}

// Splits an entry line into the name and the rest.
void split_entry_line(std::string_view line, std::string& name, std::string_view& rest) {
  std::size_t end = 0;
  // The line must not be empty, since its first character is read unchecked; the parser skips
  // empty lines before it calls this.
  if (line[0] == '"') {
    end = line.find('"', 1);
    if (end != std::string_view::npos) {
      name = line.substr(1, end - 1);
      rest = line.substr(end + 1);
      return;
    }
    // Without a closing quote the name ends at the first blank or tab and keeps its opening quote,
    // which dos_file_name then refuses.
    end = 0;
  }
  while (end < line.size() && !blank_or_tab(line[end])) ++end;
  name = line.substr(0, end);
  rest = line.substr(end);
}

// Puts one description line, broken into pieces, on the line being built:
// the first piece where the line ends now, each further one behind a mark,
// or at the start of a new continuation line when the line would pass the
// longest line kept (the finished lines go to lines).
void add_pieces(std::string text, std::string& line, std::vector<std::string>& lines) {
  text += '\n';
  wrap_description(text);
  text.pop_back();
  std::size_t start = 0;
  bool first = true;
  // The test is <= so that an empty text still counts as one piece; after the last piece start is
  // text.size() + 1, which ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find(LINE_BREAK_MARK, start);
    if (end == std::string::npos) end = text.size();
    const std::string_view piece = std::string_view(text).substr(start, end - start);
    // The piece, its mark and the newline must fit.
    if (!first && line.size() + 1 + piece.size() + 1 > LINE_KEEP) {
      // The new line already begins with a mark. Setting first again keeps a second mark from
      // being put between it and the piece.
      lines.push_back(line + '\n');
      line.assign(1, LINE_BREAK_MARK);
      first = true;
    }
    if (!first) line += LINE_BREAK_MARK;
    line += piece;
    first = false;
    start = end + 1;
  }
}

}  // namespace

bool dos_file_name(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos) {
    const std::string_view extension = name.substr(dot + 1);
    // The name was split at its first dot, so a second one shows up here: "A.B.C" has the
    // extension "B.C", which passes the length test and is refused for its dot.
    if (extension.empty() || extension.size() > 3 || extension.find('.') != std::string_view::npos)
      return false;
  }
  for (const char c : name) {
    // Bytes from 0x80 up are refused whether char is signed or not: as negative values they are
    // below 0x21, as positive ones above 0x7E.
    if (c < 0x21 || c > 0x7E || NOT_IN_DOS_NAMES.find(c) != std::string_view::npos) return false;
  }
  return true;
}

ForeignList parse_foreign_list(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find(CTRL_Z));
  ForeignList out;
  ForeignEntry* current = nullptr;
  std::size_t line_number = 0;
  while (!bytes.empty()) {
    const std::size_t newline = bytes.find('\n');
    std::string_view line = bytes.substr(0, newline);
    bytes = newline == std::string_view::npos ? std::string_view() : bytes.substr(newline + 1);
    // Counted before empty and continuation lines are passed over, so the number is the line's
    // place in the file and not among the entries.
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const char lead = line[0];
    if (blank_or_tab(lead) || lead == '|' || lead == '+') {
      std::string text = continuation_text(line);
      if (current != nullptr && !text.empty()) current->description.push_back(std::move(text));
      continue;
    }
    ForeignEntry entry;
    entry.line_number = line_number;
    std::string_view rest;
    split_entry_line(line, entry.name, rest);
    std::string first = description_text(rest);
    if (!first.empty()) entry.description.push_back(std::move(first));
    std::vector<ForeignEntry>& to = dos_file_name(entry.name) ? out.entries : out.refused;
    to.push_back(std::move(entry));
    // A refused entry becomes current too, so its continuation lines do not end up on the entry
    // before it. The pointer is set anew after each push_back, which may move the vector's
    // elements, and nothing is added to either vector before the next one.
    current = &to.back();
  }
  return out;
}

ListOutcome read_foreign_list(std::string_view path, ForeignList& out) {
  DosFile file;
  if (!file.open(path, Access::read, Share::deny_write))
    return ListOutcome::failure(
        path, file.in_use() ? "is in use by another program." : error_text(file.error()));
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const long n = file.read(buffer, sizeof buffer);
    if (n < 0) return ListOutcome::failure(path, error_text(file.error()));
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  // Assigned only once the whole file has been read, so a failure leaves out as it was.
  out = parse_foreign_list(bytes);
  return {};
}

EntryLines converted_entry_lines(const ForeignEntry& entry, std::string_view size_text,
                                 std::string_view date_text) {
  std::string line(entry.name);
  upper_case(line);
  // Pads the name to the column's width, but would also cut a longer one. The size text follows
  // directly and must bring its own leading blanks.
  line.resize(NAME_WIDTH, ' ');
  line += size_text;
  line += "  ";
  line += date_text;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < entry.description.size(); ++i) {
    if (i == 0) {
      line += "  ";
    } else {
      // Each further description line starts a continuation line, however much room the line
      // before still has.
      lines.push_back(line + '\n');
      line.assign(1, LINE_BREAK_MARK);
    }
    add_pieces(entry.description[i], line, lines);
  }
  lines.push_back(line + '\n');
  EntryLines out;
  for (const std::string& l : lines) out.push_back(l);
  return out;
}

std::vector<ConvertedName> add_foreign_entries(FileList& list,
                                               const std::vector<ForeignEntry>& entries,
                                               const AreaTable& areas, int area,
                                               const std::tm& today) {
  std::unordered_set<std::string> listed;
  // The set starts with the names the list holds and takes in each new one below, so a single
  // insert finds both a name listed before and a repeat among the foreign entries.
  for (const file_entry& e : list.entries) listed.insert(listed_name_key(e.lines[0]));
  FileLocator locator(areas, area);
  std::vector<ConvertedName> out;
  for (const ForeignEntry& foreign : entries) {
    std::string name(foreign.name);
    upper_case(name);
    if (!listed.insert(name).second) {
      out.push_back({name, ConvertedName::listed});
      continue;
    }
    std::string column(name);
    column.resize(NAME_WIDTH, ' ');
    std::string path;
    std::int64_t size = 0;
    struct stat st {};
    int err = 0;
    // A file that is found but whose date cannot be read is entered as offline too, since the
    // entry needs both size and date.
    if (locator.find(column, path, &size) && stat_path(path, st, err)) {
      std::tm modified{};
      localtime_r(&st.st_mtime, &modified);
      list.entries.emplace_back();
      list.entries.back().lines = converted_entry_lines(
          foreign, format_size_text(static_cast<std::uint64_t>(size)), date_text(modified));
      out.push_back({name, ConvertedName::added});
    } else {
      list.entries.emplace_back();
      list.entries.back().lines =
          converted_entry_lines(foreign, OFFLINE_SIZE_TEXT, date_text(today));
      out.push_back({name, ConvertedName::offline});
    }
  }
  return out;
}

}  // namespace koram
