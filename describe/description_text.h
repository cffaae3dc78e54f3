// The text side of descriptions, without any screen: the edit lines of an
// entry, the reading of an upload's FILE_ID.DIZ or DESC.SDI into edit lines,
// and the rebuilding of an entry's stored lines from edited fields.
//
// Edit lines are what the description editor shows, one description piece of
// at most 44 characters each, at most 99 of them. In the stored entry the
// first piece stands at column 33 of the first line, each further piece
// follows behind a line-break mark, and a line that would pass 256 characters
// (newline counted) is ended and the description goes on in a continuation
// line that begins with the mark.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "file_list/file_list.h"

namespace koram {

// Characters of one edit line, and how many edit lines there are.
constexpr std::size_t EDIT_LINE_WIDTH = 44;
constexpr int EDIT_LINES_MAX = 99;
// What an entry without a description shows on its first edit line.
constexpr std::string_view NO_DESCRIPTION = "<No Description Available>";

// The entry's description as edit lines: the pieces of the first line's
// description column, then those of each continuation line, at most 99. A
// stored piece longer than an edit line is carried on in the next edit lines,
// so no text is lost in the editor. An entry without description gives one
// empty line.
std::vector<std::string> description_lines_from_entry(const file_entry& entry);

// The bytes of a FILE_ID.DIZ or DESC.SDI (DOS text: CR LF ends a line, a
// Ctrl-Z ends the text) as at most max_lines edit lines. A file whose lines
// all fit an edit line gives its lines as they are; a file with a longer line
// is joined into one text and wrapped at blanks or just behind commas into
// lines of at most 44 characters.
std::vector<std::string> description_lines_from_file(std::string_view bytes, int max_lines);

// The rules of the name and size fields, for the second line of a refusal.
constexpr std::string_view NAME_RULE = "1 to 12 characters, no blanks, none of \\ / : * ?";
constexpr std::string_view SIZE_RULE = "A number of bytes, or OFFLINE";

// Why a name typed into the editor cannot be an entry's name ("\"MY FILE\"
// is not a file name"), or "" when it can: 1 to 12 printable ASCII
// characters without blanks and without any of \ / : * ? (trailing blanks are
// not part of the name).
std::string entry_name_error(std::string_view name);

// Why a size text typed into the editor cannot be stored ("\"12K\" is not a
// file size"), or "" when it can. Taken are a number of bytes in plain
// digits, with or without commas; the word OFFLINE in any case; and the
// list's own size column for big files ("  123,4MB").
std::string size_text_error(std::string_view size);
// The size column an accepted size text is stored as: a number in the list's
// standard form (comma in the size column's sixth place), "  OFFLINE" for
// the word in any case, a big file's size column as it stands.
std::string stored_size_text(std::string_view size);

// An entry's lines rebuilt from the edited fields.
struct RebuiltEntry {
  // Each line ends in its newline; none is empty.
  std::vector<std::string> lines;
  // Lines begun because the one before would have passed 256 characters;
  // each is logged as "New line".
  int new_lines = 0;
};

// Rebuilds an entry from its name, size text, date text and edit lines. The
// first line is the name (12 columns), the size column, two blanks, the date
// text, two blanks and edit line 0, without trailing blanks. Each further
// edit line follows behind a line-break mark, up to the first empty one after
// line 0; an empty line 0 lets line 1 take its place at column 33. A line
// that would pass 256 characters is stored and the rest goes on in a
// continuation line. Nothing when the name or the size text is refused (why,
// when given, is the refusal).
std::optional<RebuiltEntry> rebuild_entry(std::string_view name, std::string_view size_text,
                                          std::string_view date_text,
                                          std::span<const std::string> edit_lines,
                                          std::string* why = nullptr);

// Puts rebuilt lines into the entry in place of its old ones; its tag stays.
void store_rebuilt_entry(file_entry& entry, const RebuiltEntry& rebuilt);

// The description of the upload at host_path (a path of this machine, not a
// DOS path) as edit lines, at most diz_lines of them: its FILE_ID.DIZ or
// DESC.SDI read from the archive kind that its name column names. Nothing
// when diz_lines is 0 (nothing is tried), when the name names no archive, or
// when the archive holds no description or cannot be read. stop, when given,
// is asked now and then while the archive is read; true breaks the reading
// off, with nothing found and stopped (when given) set.
std::optional<std::vector<std::string>> extract_description(const std::string& host_path,
                                                            std::string_view name_column,
                                                            int diz_lines,
                                                            const std::function<bool()>& stop = {},
                                                            bool* stopped = nullptr);

}  // namespace koram
