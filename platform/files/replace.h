// Replacing a file that other programs read (a file list, KOFAREA.DAT,
// KORAM.DAT) without ever truncating it in place: the new content goes to a
// temporary file in the same directory, is flushed, and is renamed over the
// old name. A write error (a full disk, a file size limit) leaves the old
// file untouched and is reported. A new file (a copy) is made the same way
// and takes its name only when complete.
#pragma once

#include <functional>
#include <string_view>

#include "platform/files/dos_file.h"

namespace koram {

// Writes content to a temporary file in the same directory, flushes it and
// renames it over path. The new file keeps the old one's permissions.
//
// When held is given it is the old file, open with the exclusive lock, and
// stays locked until the new file is in place: held is left open (on the file
// that was replaced) and the caller closes it. A held that is not open is
// EBADF; one without the exclusive lock is EINVAL; one that is no longer the
// file path names (another program has put a new file there) is ESTALE, and
// that file is not replaced.
//
// On any failure the old file is untouched, no temporary file is left, and
// err holds the reason.
//
// Just before the new file takes the name, the old one is handed to the
// installed FileKeeper (platform/files/file_keeper.h), unless the caller
// says it is not to be kept (a copy over a file that is no list).
enum class KeepOld { yes, no };
bool replace_file(std::string_view path, std::string_view content, int& err,
                  DosFile* held = nullptr);

// The same replacement with the new content produced piece by piece, so a big
// file is never held in memory twice. produce calls its writer with each
// piece in order; the writer returns false once a write has failed, and then
// produce should stop. produce returns false to abandon the replacement
// (err is then ECANCELED unless a write failed first).
using ContentWriter = std::function<bool(std::string_view piece)>;
bool replace_file_streamed(std::string_view path,
                           const std::function<bool(const ContentWriter&)>& produce, int& err,
                           DosFile* held = nullptr);

// The same replacement with the new file filled by the caller: fill is given
// the new file's descriptor, open for writing at offset 0, and returns false
// with err set to abandon the replacement (err 0 becomes ECANCELED). What
// fill gives the file besides its bytes (its modification time) stays, since
// the file is only flushed and renamed after it.
using ContentFiller = std::function<bool(int fd, int& err)>;
bool replace_file_filled(std::string_view path, const ContentFiller& fill, int& err,
                         DosFile* held = nullptr, KeepOld keep = KeepOld::yes);

// Whether path could be replaced now: held is the old file, open with the
// exclusive lock, path still names it, and a temporary file can be made in
// its directory (it is taken away again at once). False with err set as
// replace_file would set it. Nothing is written.
bool replacement_possible(std::string_view path, const DosFile& held, int& err);

// Makes a new file under path, filled by the caller as replace_file_filled
// fills it. Until it is complete and flushed the file has no name, or a
// hidden temporary one, so a run cut short leaves nothing under path; then it
// takes the name, never replacing a file that has it meanwhile (EEXIST), and
// the directory is flushed too. On any failure nothing is left under path
// and err holds the reason.
bool create_file_filled(std::string_view path, const ContentFiller& fill, int& err);

}  // namespace koram
