#include "filelist/save.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "areas/area_table.h"
#include "dialog/messages.h"
#include "platform/dosfile.h"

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

  // The entries go out in pieces of a few hundred kilobytes, put together
  // line by line: each line's end is known, so no byte is looked at twice.
  constexpr std::size_t PIECE = std::size_t{256} << 10;
  std::string piece;
  piece.reserve(PIECE + 4096);
  bool open_line = false;
  const std::size_t count = list.entries.size();
  constexpr std::size_t AHEAD = 48;
  for (std::size_t k = 0; k < count; ++k) {
    if (k + AHEAD < count) list.entries[k + AHEAD].lines.prefetch();
    const file_entry& e = list.entries[k];
    const std::size_t lines = e.lines.size();
    if (lines == 0) continue;
    // Only a file's very last line is read without a newline; once sorting or
    // an edit has put lines after it, it needs one.
    if (open_line) piece += "\r\n";
    for (std::size_t i = 0; i < lines; ++i) {
      const std::string_view line = e.lines[i];
      if (line.back() == '\n') {
        piece.append(line.data(), line.size() - 1);
        piece += "\r\n";
      } else {
        piece.append(line);
      }
    }
    open_line = e.lines[lines - 1].back() != '\n';
    if (piece.size() >= PIECE) {
      if (!write(piece)) return false;
      piece.clear();
    }
  }
  if (!piece.empty() && !write(piece)) return false;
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

bool save_file_list(int area, bool batch) {
  return save_file_list_path(area_at(area).list_file, batch);
}

bool save_file_list_path(std::string_view path, bool batch) {
  // The old list is held with no sharing until the new one has replaced it.
  DosFile held;
  if (!open_waiting(held, path, Access::read_write, Share::deny_all, "save", LIST_ATTEMPTS)) {
    if (held.error() != EACCES) report_error(path, error_text(held.error()), batch);
    return false;
  }
  int err = 0;
  bool written;
  try {
    written = replace_file_streamed(
        path, [](const ContentWriter& write) { return write_file_list(file_list, write); }, err,
        &held);
  } catch (const std::bad_alloc&) {
    written = false;
    err = ENOMEM;
  }
  held.close();
  if (!written) {
    report_error(path, error_text(err), batch);
    return false;
  }
  return true;
}

}  // namespace koram
