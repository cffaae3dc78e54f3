// Lists that other BBS programs write (FILES.BBS, DESCRIPT.ION), read and
// taken into an area's list.
//
// Such a list is a DOS text file: lines end in CR LF (or LF alone) and a
// Ctrl-Z ends the text. An entry starts on a line that begins with the file's
// name, ended by a blank or a tab (a name in double quotes may hold blanks);
// what follows the blanks and tabs behind the name is the description's
// first line. A line that begins with a blank, a tab, '|' or '+' continues
// the description of the entry above it: its leading blanks and tabs, then
// one '|' or '+' and the blanks behind that, are not part of the text.
// Empty lines, and continuation lines ahead of the first entry, carry
// nothing. A tab inside a description becomes a blank.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_table.h"
#include "file_list/file_list.h"
#include "file_list/list_outcome.h"

namespace koram {

struct ForeignEntry {
  // As written, without quotes.
  std::string name;
  // The description's lines, without leading and trailing blanks; none is
  // empty.
  std::vector<std::string> description;
  // The line the name stands on, counted from 1.
  std::size_t line_number = 0;
};

struct ForeignList {
  // The entries whose names are DOS names, in the list's order.
  std::vector<ForeignEntry> entries;
  // The entries whose names are not.
  std::vector<ForeignEntry> refused;
};

// Whether name is a DOS file name: 1 to 8 characters, then optionally a dot
// and 1 to 3 more; printable ASCII, none of the blank and " * + , / : ; < =
// > ? [ \ ] |, and no second dot.
bool dos_file_name(std::string_view name);

// The entries of a list's bytes.
ForeignList parse_foreign_list(std::string_view bytes);

// Reads the list at path (a DOS path or a path of this machine) into out.
// failed names the path and the error.
ListOutcome read_foreign_list(std::string_view path, ForeignList& out);

// The lines of the area list's entry for a foreign entry: the name
// upper-cased in the name column, the size text, two blanks, the date text,
// and, behind two more blanks, the description's first line; each further
// description line begins a continuation line. The description is broken
// into pieces of at most 44 characters, and a line that would pass 256
// characters goes on in a continuation line, so no text is lost.
EntryLines converted_entry_lines(const ForeignEntry& entry, std::string_view size_text,
                                 std::string_view date_text);

// What became of one foreign entry.
struct ConvertedName {
  enum Kind {
    added,    // with the size and date of the file on disk
    offline,  // its file was found in none of the area's directories
    listed,   // the list holds the name already (or an earlier entry had it)
  };
  std::string name;
  Kind kind = added;
};

// Adds to list an entry for each foreign entry whose name it does not hold
// yet (in any case), in the foreign list's order: with the size and the
// date of its file as the file locator finds it in area's directories, or
// OFFLINE with today's date when it is found nowhere. Answers what became
// of each; the list is neither sorted nor saved. Throws std::bad_alloc when
// memory runs out; the entries added until then stay.
std::vector<ConvertedName> add_foreign_entries(FileList& list,
                                               const std::vector<ForeignEntry>& entries,
                                               const AreaTable& areas, int area,
                                               const std::tm& today);

}  // namespace koram
