// Writing the file list back to its list file.
//
// The bytes, in order: the header lines as stored; one newline when a header
// line was written and the header's last byte is not a newline; every line
// of every entry as stored (a line that lacks its newline gets one when
// another line follows it, so two lines never run together); one Ctrl-Z.
// Each '\n' reaches the disk as CR LF. Nothing else is reformatted.
//
// The list file is replaced whole: the new bytes go to a temporary file in
// the same directory and take the old file's name only once complete and
// flushed, while the old file is held with the exclusive lock. A write error
// leaves the old file as it was.
//
// Under that same lock, and before anything is written, the file is compared
// with the list's snapshot of it (filelist/list_snapshot.h), so an entry
// another program added since the list was loaded is never written over
// unseen. After a write the snapshot is of the bytes written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "areas/area_table.h"
#include "filelist/filelist.h"
#include "platform/replace.h"

namespace koram {

// Produces the exact bytes of a list file holding list, piece by piece.
// False as soon as write does.
bool write_file_list(const FileList& list, const ContentWriter& write);

// The same bytes as one string.
std::string file_list_bytes(const FileList& list);

// What a save does when the list file has changed on disk since the list was
// loaded or last written (see filelist/list_snapshot.h).
enum class ChangedOnDisk {
  // Write nothing and answer changed_on_disk: the caller loads the list again
  // and does its job over (the runs over areas).
  give_back,
  // The file area screen: entries appended by another program are taken into
  // the list, placed as default_sort orders them, and the save goes on; for
  // any other change the sysop is asked first.
  merge_or_ask,
};

struct SaveAnswer {
  enum Kind {
    written,
    // Nothing written: a failure that has been reported, or the sysop chose
    // to stay with the list as it is.
    not_written,
    // give_back: the file changed on disk; nothing written, nothing reported.
    changed_on_disk,
    // merge_or_ask: the sysop chose to load the list from disk, dropping the
    // changes made to it; nothing written.
    load_from_disk,
  };
  Kind kind = not_written;
  // Entries taken in from the disk before writing (those left out because
  // the list held their names already not counted).
  std::size_t merged = 0;

  explicit operator bool() const { return kind == written; }
};

// Writes the open list over the area's list file, which must exist. batch sends
// reports to koram.err. A file held by another program is tried four times
// with the "in use" countdown between. The list file is compared with the
// list's snapshot of it, and written only while it is held with the
// exclusive lock, so that nothing another program writes can slip in
// between. Apart from entries merged (added at the end; the highlight stays
// on its entry), the list in memory is untouched.
SaveAnswer save_file_list(OpenList& open_list, const AreaTable& areas, int area, bool batch,
                          ChangedOnDisk changed = ChangedOnDisk::give_back);
SaveAnswer save_file_list_path(OpenList& open_list, std::string_view path, bool batch,
                               ChangedOnDisk changed = ChangedOnDisk::give_back);

// The question for a list file that another program changed in another way
// than by appending entries. Only L and W act: any other key, Enter and Esc
// too, cancels, which leaves both the list and the file as they are.
enum class ChangeChoice { load, write, cancel };
ChangeChoice ask_changed_on_disk();

}  // namespace koram
