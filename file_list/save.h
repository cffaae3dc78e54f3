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
// with the list's snapshot of it (file_list/list_snapshot.h), so an entry
// another program added since the list was loaded is never written over
// unseen. After a write the snapshot is of the bytes written.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "areas/area_table.h"
#include "dialog/report.h"
#include "file_list/file_list.h"
#include "file_list/list_outcome.h"
#include "file_list/list_snapshot.h"
#include "platform/files/replace.h"

namespace koram {

// Produces the exact bytes of a list file holding list, piece by piece.
// False as soon as write does.
bool write_file_list(const FileList& list, const ContentWriter& write);

// The same bytes as one string.
std::string file_list_bytes(const FileList& list);

// What a save does when the list file has changed on disk since the list was
// loaded or last written (see file_list/list_snapshot.h).
enum class ChangedOnDisk {
  // Write nothing and answer changed_on_disk: the caller loads the list again
  // and does its job over (the runs over areas).
  give_back,
  // The file area screen: entries appended by another program are taken into
  // the list, placed as default_sort orders them, and the save goes on; for
  // any other change nothing is written and the answer is ask, for the
  // caller to ask the sysop first (screen/list_questions.h).
  merge_or_ask,
};

struct SaveAnswer {
  enum Kind {
    written,
    // Nothing written: a failure, said in problem, or the sysop chose to
    // stay with the list as it is.
    not_written,
    // give_back: the file changed on disk; nothing written, nothing to say.
    changed_on_disk,
    // merge_or_ask: the sysop chose to load the list from disk, dropping the
    // changes made to it; nothing written.
    load_from_disk,
    // merge_or_ask: the file changed on disk in another way than by whole
    // entries appended; nothing written. disk_now is the file's state as
    // found, which a save that is to write over it is given as write_over.
    ask,
  };
  Kind kind = not_written;
  // Entries taken in from the disk before writing (those left out because
  // the list held their names already not counted).
  std::size_t merged = 0;
  // not_written: why (in_use or failed); done when the sysop chose it.
  ListOutcome problem;
  // ask: the state of the file that changed.
  ListSnapshot disk_now;

  explicit operator bool() const { return kind == written; }

  // Hands the problem, if any, to reporter.
  const SaveAnswer& reported(Reporter& reporter) const {
    problem.reported(reporter);
    return *this;
  }
};

// Writes the open list over the area's list file, which must exist. A file
// held by another program is tried four times with the "in use" countdown
// between. The list file is compared with the list's snapshot of it, and
// written only while it is held with the exclusive lock, so that nothing
// another program writes can slip in between; a file found as write_over
// says is written over. Apart from entries merged (added at the end; the
// highlight stays on its entry), the list in memory is untouched. Nothing is
// reported: the caller hands the answer's problem on.
SaveAnswer save_file_list(OpenList& open_list, const AreaTable& areas, int area,
                          ChangedOnDisk changed = ChangedOnDisk::give_back,
                          const std::optional<ListSnapshot>& write_over = std::nullopt);
SaveAnswer save_file_list_path(OpenList& open_list, std::string_view path,
                               ChangedOnDisk changed = ChangedOnDisk::give_back,
                               const std::optional<ListSnapshot>& write_over = std::nullopt);

}  // namespace koram
