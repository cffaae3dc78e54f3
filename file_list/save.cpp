#include "file_list/save.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "areas/area_table.h"
#include "dialog/in_use.h"
#include "file_list/list_snapshot.h"
#include "file_list/sort.h"
#include "platform/files/dos_file.h"
#include "platform/files/file_error.h"
#include "platform/files/file_identity.h"
#include "platform/files/replace.h"
#include "platform/files/text_reader.h"
#include "platform/machine/both_processors.h"
#include "platform/terminal/list_view.h"

namespace koram {

namespace {

// Writes text with each '\n' as CR LF.
bool write_dos(const ContentWriter& write, std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
    if (nl == nullptr) return write(std::string_view(p, end - p));
    if (!write(std::string_view(p, nl - p)) || !write("\r\n")) return false;
    p = nl + 1;
  }
  return true;
}

// Entries a piece of the written list holds, and the pieces a list must
// make for the second processor to help.
constexpr std::size_t PIECE_ENTRIES = 2048;
constexpr std::size_t HELPER_PIECES = 8;

}  // namespace

bool write_file_list(const FileList& list, const ContentWriter& write) {
  bool header_open = !list.header.lines.empty();
  for (const std::string& line : list.header.lines) {
    if (!write_dos(write, line)) return false;
    if (!line.empty()) header_open = line.back() != '\n';
  }
  // A header that ends without its newline (the file ended inside it) gets
  // one, so the first entry starts on a line of its own.
  if (header_open && !write("\r\n")) return false;

  // The entries go out in pieces of a few thousand entries, put together
  // line by line: each line's end is known, so no byte is looked at twice.
  // On a long list the pieces are put together on both processors: after a
  // sort the records lie scattered, and the time goes to waiting on memory.
  const std::size_t count = list.entries.size();
  const std::size_t pieces = (count + PIECE_ENTRIES - 1) / PIECE_ENTRIES;
  // Whether each piece holds any lines, and whether its last line lacks its
  // newline: only a file's very last line is read without one, and once
  // sorting or an edit has put lines after it, it needs one.
  constexpr std::uint8_t HAS_LINES = 1, ENDS_OPEN = 2;
  std::vector<std::uint8_t> shape(pieces, 0);
  auto make = [&list, &shape, count](std::size_t p, PieceBytes& out) {
    const std::size_t from = p * PIECE_ENTRIES;
    const std::size_t to = std::min(count, from + PIECE_ENTRIES);
    bool open_line = false;
    std::uint8_t has_lines = 0;
    // Each record is asked of the memory ahead of its turn, whole: its
    // first bytes would otherwise have to arrive before the rest is known.
    constexpr std::size_t AHEAD = 16;
    for (std::size_t k = from; k < to; ++k) {
      if (k + AHEAD < to) list.entries[k + AHEAD].lines.prefetch_record();
      const EntryLines& lines = list.entries[k].lines;
      if (lines.empty()) continue;
      char* at = out.room(2 + lines.dos_size_most());
      if (open_line) {
        *at++ = '\r';
        *at++ = '\n';
      }
      at = lines.copy_dos(at);
      open_line = at[-1] != '\n';
      out.keep(at);
      has_lines = HAS_LINES;
    }
    shape[p] = has_lines | (open_line ? ENDS_OPEN : 0);
  };
  bool open_line = false;
  auto take = [&write, &shape, &open_line](std::size_t p, std::string_view piece) {
    if ((shape[p] & HAS_LINES) == 0) return true;
    if (open_line && !write("\r\n")) return false;
    open_line = (shape[p] & ENDS_OPEN) != 0;
    return write(piece);
  };
  if (!make_pieces_in_order(pieces, make, take, pieces >= HELPER_PIECES)) return false;
  return write(std::string_view(&CTRL_Z, 1));
}

std::string file_list_bytes(const FileList& list) {
  std::string out;
  write_file_list(list, [&out](std::string_view piece) {
    out.append(piece);
    return true;
  });
  return out;
}

SaveAnswer save_file_list(OpenList& open_list, const AreaTable& areas, int area,
                          ChangedOnDisk changed, const std::optional<ListSnapshot>& write_over) {
  return save_file_list_path(open_list, areas.at(area).list_file, changed, write_over);
}

namespace {

// The view once entries were merged: the highlighted entry keeps its row
// where it can.
list_view view_after_merge(const list_view& v, std::int32_t last, std::int32_t selected) {
  if (v.last < 0 || selected > last) return fresh_list_view(last);
  list_view out = v;
  out.last = last;
  out.selected = selected;
  out.row = std::min(v.row, selected);
  out.top = selected - out.row;
  out.bottom = std::min(out.top + LIST_ROWS - 1, last);
  return out;
}

// Takes the entries another program appended into the open list, at its
// end; those whose names it holds already are named in koram.err. False when
// the bytes appended are not whole entries.
bool merge_appended(OpenList& open_list, std::string_view path, const DiskCheck& disk,
                    SaveAnswer& answer) {
  FileList& list = open_list.list;
  std::vector<file_entry> added;
  if (!appended_entries(list.on_disk, disk.appended, disk.behind_end_mark, added)) return false;
  const std::int32_t had = list.last_entry();
  std::vector<std::string> skipped;
  merge_entries(list, std::move(added), skipped);
  for (const std::string& line : skipped) log_skipped_entry(path, line);
  const std::int32_t count = list.last_entry() - had;
  if (count > 0)
    open_list.view = view_after_merge(open_list.view, list.last_entry(), open_list.view.selected);
  // The list now holds what the file holds; should the write fail, the next
  // save must not take the same entries in again.
  list.on_disk = disk.now;
  answer.merged = static_cast<std::size_t>(count);
  return true;
}

// Writes list, the snapshot of the new file taken from the same bytes.
// They go on in blocks, which the fingerprint takes much faster than the
// short pieces of single lines.
bool write_taking_snapshot(const FileList& list, const ContentWriter& write,
                           SnapshotBuilder& snapshot) {
  constexpr std::size_t BLOCK = 64 * 1024;
  std::string block;
  block.reserve(BLOCK);
  auto pass_on = [&](std::string_view bytes) {
    snapshot.add(bytes);
    return write(bytes);
  };
  const bool written = write_file_list(list, [&](std::string_view piece) {
    if (block.size() + piece.size() > BLOCK) {
      if (!pass_on(block)) return false;
      block.clear();
      if (piece.size() >= BLOCK) return pass_on(piece);
    }
    block.append(piece);
    return true;
  });
  return written && pass_on(block);
}

}  // namespace

SaveAnswer save_file_list_path(OpenList& open_list, std::string_view path, ChangedOnDisk changed,
                               const std::optional<ListSnapshot>& write_over) {
  FileList& list = open_list.list;
  SaveAnswer answer;
  const auto failed = [&answer, path](int err) {
    answer.problem = ListOutcome::failure(path, error_text(err));
    return answer;
  };
  // The old list is held with no sharing until the new one has replaced it.
  DosFile held;
  if (!open_waiting(held, path, Access::read_write, Share::deny_all, "save", LIST_ATTEMPTS)) {
    if (!held.in_use()) return failed(held.error());
    answer.problem = {ListOutcome::in_use, std::string(path), {}};
    return answer;
  }
  if (list.on_disk.known) {
    DiskCheck disk;
    int err = 0;
    try {
      if (!check_list_file(held, list.on_disk, disk, err)) return failed(err);
      // Nothing to do when the file is as the list knows it, or as it was
      // when the sysop chose to write over it.
      const bool as_known =
          disk.change == DiskChange::none || (write_over && *write_over == disk.now);
      if (!as_known && changed == ChangedOnDisk::give_back) {
        answer.kind = SaveAnswer::changed_on_disk;
        return answer;
      }
      if (!as_known &&
          (disk.change != DiskChange::appended || !merge_appended(open_list, path, disk, answer))) {
        // The file is let go before the sysop is asked, so the BBS is not
        // kept from its list while the question waits.
        answer.kind = SaveAnswer::ask;
        answer.disk_now = disk.now;
        return answer;
      }
    } catch (const std::bad_alloc&) {
      return failed(ENOMEM);
    }
  }

  int err = 0;
  bool written;
  SnapshotBuilder snapshot;
  try {
    written = replace_file_streamed(
        path,
        [&list, &snapshot](const ContentWriter& write) {
          return write_taking_snapshot(list, write, snapshot);
        },
        err, &held);
  } catch (const std::bad_alloc&) {
    written = false;
    err = ENOMEM;
  }
  held.close();
  if (!written) return failed(err);
  // The new file is let go with the old one; a program that appends to it
  // before it is looked at here only makes it longer than the bytes
  // written, which the next save sees.
  FileIdentity id;
  int stat_err = 0;
  if (!file_identity(path, id, stat_err)) id = FileIdentity{};
  list.on_disk = snapshot.finish(id);
  answer.kind = SaveAnswer::written;
  return answer;
}

}  // namespace koram
