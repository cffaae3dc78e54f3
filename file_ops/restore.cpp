/*
 * Puts back what a KeptItem holds: a replaced file gets its earlier bytes again, a deleted file
 * gets its name and, where lines were kept, its entry in the area's list. restore_kept_item
 * chooses between the two by item.deleted_file and hands back a RestoreAnswer. For a deleted file
 * the order is area check, file, list entry, and only then forgetting the kept item, so a step
 * that fails before that does not give up the kept copy.
 */
#include "file_ops/restore.h"

#include <cerrno>
#include <string>
#include <vector>

#include "dialog/in_use.h"
#include "file_ops/move_area.h"
#include "platform/files/byte_copy.h"
#include "platform/files/dos_file.h"
#include "platform/files/file_actions.h"
#include "platform/files/file_error.h"
#include "platform/files/file_keeper.h"
#include "platform/files/replace.h"

namespace koram {

namespace {

constexpr const char* IN_USE_TEXT = "In use by another program; nothing restored";

// The file under the name the BBS knows it by, so what a restore replaces
// is kept under that name and with its area.
std::string original_path(const KeptItem& item) {
  return item.dos_path.empty() ? item.host_path : item.dos_path;
}

RestoreAnswer answer(RestoreAnswer::Kind kind, std::string first, std::string second) {
  RestoreAnswer a;
  a.kind = kind;
  a.first = std::move(first);
  a.second = std::move(second);
  return a;
}

// Fills the new file fd with the kept file's bytes.
bool copy_kept(const std::string& kept_path, int fd, int& err) {
  DosFile in;
  if (!in.open(kept_path, Access::read, Share::deny_none)) {
    err = in.error();
    return false;
  }
  std::vector<char> buffer(64 * 1024);
  ByteCopier copier(in.fd(), fd, buffer);
  long n;
  // next() does the copying, so the loop needs no body; 0 means the end of the file, a negative
  // value an error.
  while ((n = copier.next()) > 0) {
  }
  if (n == 0) return true;
  err = copier.error();
  return false;
}

// A list or settings file: the kept bytes replace it under the lock a save
// takes.
RestoreAnswer restore_replaced(const KeptItem& item, int attempts) {
  const std::string path = original_path(item);
  const ContentFiller fill = [&item](int fd, int& err) {
    return copy_kept(item.kept_path, fd, err);
  };
  int err = 0;
  DosFile held;
  bool written;
  // The lock in held lasts until the function returns and so covers the replacing. A missing file
  // offers nothing to lock and is created instead; other open errors end the restore.
  if (open_waiting(held, path, Access::read_write, Share::deny_all, "save", attempts)) {
    written = replace_file_filled(path, fill, err, &held);
  } else if (held.in_use()) {
    return answer(RestoreAnswer::failed, item.dos_path, IN_USE_TEXT);
  } else if (held.error() == ENOENT) {
    written = create_file_filled(path, fill, err);
  } else {
    return answer(RestoreAnswer::failed, item.dos_path, error_text(held.error()));
  }
  if (!written) return answer(RestoreAnswer::failed, item.dos_path, error_text(err));
  return answer(RestoreAnswer::restored, item.dos_path,
                "Restored as it stood before " + item.action);
}

RestoreAnswer restore_deleted(History& history, const KeptItem& item, const AreaTable* areas,
                              int attempts) {
  const std::string path = original_path(item);
  std::string list_path;
  if (restore_needs_areas(item)) {
    // Areas count from 1 in the item and from 0 in the table: area 3 is index 2, and 0 gives -1,
    // which is refused. Checking before the file is put back leaves nothing to undo.
    const int index = *item.area - 1;
    if (areas == nullptr || index < 0 || index >= areas->count())
      return answer(RestoreAnswer::failed, item.dos_path,
                    "Area " + std::to_string(*item.area) + " is gone; nothing restored");
    list_path = std::string(areas->at(index).list_file);
  }
  int err = 0;
  if (!link_or_copy(item.kept_path, path, err)) {
    if (err == EEXIST)
      return answer(RestoreAnswer::name_taken, item.dos_path,
                    "Another file has this name now; nothing restored");
    return answer(RestoreAnswer::failed, item.dos_path, error_text(err));
  }
  if (!list_path.empty()) {
    std::string moving;
    for (const std::string& line : item.entry_lines) moving += line + '\n';
    if (!merge_into_target_list(list_path, moving, err, attempts)) {
      // Without its entry the file stays deleted: its name goes again.
      int ignored = 0;
      // The delete reports into its own variable, so err still tells why the list was not written.
      delete_file(path, ignored);
      return answer(RestoreAnswer::failed, list_path, err != 0 ? error_text(err) : IN_USE_TEXT);
    }
  }
  std::string why;
  // File and entry are back by now, so a failure here still counts as restored and only adds the
  // reason to the text.
  if (!history.forget(item.id, false, why))
    return answer(RestoreAnswer::restored, item.dos_path, "Restored; still kept: " + why);
  return answer(RestoreAnswer::restored, item.dos_path, "Restored");
}

}  // namespace

// restore_deleted dereferences item.area only after this returns true, so has_value() has to stay
// part of the condition.
bool restore_needs_areas(const KeptItem& item) {
  return item.deleted_file && item.area.has_value() && !item.entry_lines.empty();
}

RestoreAnswer restore_kept_item(History& history, const KeptItem& item, const AreaTable* areas,
                                int attempts) {
  // What the restore replaces is kept as its work.
  const KeepingJob keeping("restore " + item.id, item.area);
  if (item.deleted_file) return restore_deleted(history, item, areas, attempts);
  return restore_replaced(item, attempts);
}

}  // namespace koram
