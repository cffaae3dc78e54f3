// Bringing back what the history keeps (history/history.h).
//
// A kept list, KORAM.DAT or KOFAREA.DAT goes back by the same replacement a
// save makes, under the same lock, so the file it replaces is kept in its
// turn (its action "restore ID") and the restore can itself be undone; the
// item stays in the history. A file that is gone is made anew.
//
// A deleted file goes back under its old name, as the same file (a hard
// link, so its time and permissions are its own), never over another file
// that has the name now. Its entry, as it stood when the file was deleted,
// is merged into its area's list as a move merges an entry (an entry of the
// same name there is replaced). Should the list not take it, the file's name
// goes again and nothing has changed. Once both are back the item leaves the
// history.
#pragma once

#include <string>

#include "areas/area_table.h"
#include "history/history.h"

namespace koram {

struct RestoreAnswer {
  enum Kind {
    restored,
    // Another file has the deleted file's name now; nothing changed.
    name_taken,
    // Nothing changed: the file or the list could not be had or written.
    failed,
  };
  Kind kind = failed;
  // What to tell the sysop, in two lines: the path and what happened.
  std::string first;
  std::string second;

  explicit operator bool() const { return kind == restored; }
};

// Puts item back. areas gives a deleted file's area list; it may be null
// for an item without an entry (a list, a settings file, a file that had
// none). A file held by another program is waited for, attempts tries at
// most (0: as long as it takes).
RestoreAnswer restore_kept_item(History& history, const KeptItem& item, const AreaTable* areas,
                                int attempts);

// Whether restoring item needs the area table: a deleted file with an entry.
bool restore_needs_areas(const KeptItem& item);

}  // namespace koram
