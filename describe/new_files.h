// Files that lie in an area's directories without an entry in its list:
// offered to the sysop one by one on the file area screen (key A), or all
// added without questions by an unattended run.
//
// The directories are those of the file locator: the area's own path, then
// the lines of FA<n>.TXT. A file has an entry when its name equals, without
// regard to case, the name column of an entry with its trailing blanks
// removed. The list files themselves (KOFILES.BBS, KOFILES.BAK, KOFILES.OLD,
// KOFILBBS.OLD, and the area's own list under whatever name it has) are never
// offered, and neither is a name that an entry cannot hold: more than 12
// characters, a blank, a character outside printable ASCII, or one of
// \ / : * ?, nor a symbolic link that leads outside the mapped drives (a link
// to /etc/shadow would put that file on offer to the BBS's callers).
//
// A new entry's first line holds the name upper-cased, the size text of the
// file's size and today's date. On the screen the description editor then
// opens on it with the archive's FILE_ID.DIZ or DESC.SDI, and the entry stays
// only when the sysop saves it; the unattended run takes the archive's
// description as it is, or "<No Description Available>". Either way the list
// is sorted by the configured default order once something was added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "areas/area_table.h"
#include "file_list/file_list.h"
#include "platform/files/find_file.h"

namespace koram {

// Whether a name is one of the list files' own names, in any case.
bool is_list_file_name(std::string_view name);

// Whether a file name found on disk can be an entry's name.
bool can_be_entry_name(std::string_view name);

// The first line of a new entry, newline included: the name upper-cased in
// the 12 columns of the name column, the size text, two blanks, the date
// text mm-dd-yy.
std::string new_entry_line(std::string_view name, std::uint64_t size, const std::tm& today);

// The names a list's entries carry, lower-cased, for the question whether a
// file found on disk has an entry.
class EntryNames {
 public:
  explicit EntryNames(const FileList& list);
  bool contains(std::string_view name) const;
  void add(std::string_view name);

 private:
  std::unordered_set<std::string> names_;
};

// What became of one file offered.
enum class Offer {
  added,      // it has a new entry, saved by the sysop
  not_added,  // no, d (deleted or not), an entry already there, a list file
  skipped,    // a name no entry can hold
  outside,    // a link that leads outside the mapped drives
  stop,       // Esc: the walk ends
};

// Lines the question of key A shows about a file besides its name and size,
// asked with the file's DOS path and its absolute Linux path: what else
// holds the same content, for one.
using NewFileNotes = std::function<std::vector<std::string>(const std::string& dos_path,
                                                            const std::string& host_path)>;

// Offers one file found in directory (a DOS directory ending in a
// backslash): "Not in KOFILES.BBS, add it? [Y/n/d]". d asks "Delete file?"
// and deletes it (a delete that fails is reported with the file and the
// reason). The question says that the file was not tested for uploads (only
// an unattended run tests them) and shows the lines of notes. Any key but n,
// d and Esc adds an entry at the end of the list,
// highlighted, and opens the description editor on it. An entry the sysop
// does not save is taken out again and the view put back as it was.
Offer offer_new_file(OpenList& open_list, const FindData& found, const std::string& directory,
                     EntryNames& names, const NewFileNotes& notes = {});

// Key A: walks every directory of the area under the "Checking File:"
// window, offering each file without an entry, until Esc. When a file was
// added the list is sorted by the default order and its rows drawn again.
// Names that cannot be entries are shown as skipped, and named once at the
// end. True when a file was added.
bool add_new_files(OpenList& open_list, const AreaTable& areas, int area,
                   const NewFileNotes& notes = {});

// What an unattended run added to a list and passed over.
struct ImportCount {
  std::size_t added = 0;
  std::size_t skipped = 0;
  std::size_t left_out = 0;  // files the run's check kept out of the list
};

// The run's own question about a file it is about to add, with the file's
// DOS path and its absolute Linux path: "" adds it; any other answer leaves
// it out of the list, where it lies, and is the reason given on standard
// output. The check itself logs what koram.err is to hold.
using ImportCheck =
    std::function<std::string(const std::string& dos_path, const std::string& host_path)>;

// The unattended run on the loaded list of area: every file without an
// entry that check lets in gets one, with its archive's description or
// "<No Description Available>", and a line on standard output. A name no
// entry can hold and a link that leads outside the mapped drives are logged
// in koram.err with their path and passed over. The list is neither
// sorted nor saved here.
ImportCount import_new_files(OpenList& open_list, const AreaTable& areas, int area,
                             const ImportCheck& check = {});

}  // namespace koram
