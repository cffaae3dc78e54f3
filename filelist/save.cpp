#include "filelist/save.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "areas/area_table.h"
#include "frame/messages.h"
#include "platform/dosfile.h"

namespace koram {

namespace {

// Appends text with each '\n' as CR LF.
void append_dos(std::string& out, std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
    if (nl == nullptr) {
      out.append(p, end);
      return;
    }
    out.append(p, nl);
    out += "\r\n";
    p = nl + 1;
  }
}

std::size_t dos_size(std::string_view text) {
  return text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

std::string file_list_bytes(const FileList& list) {
  std::size_t size = 3;
  for (const std::string& line : list.header.lines) size += dos_size(line);
  for (const file_entry& e : list.entries) size += dos_size(e.lines.text()) + 2;
  std::string out;
  out.reserve(size);

  for (const std::string& line : list.header.lines) append_dos(out, line);
  // A header that ends without its newline (the file ended inside it) gets
  // one, so the first entry starts on a line of its own.
  if (!list.header.lines.empty() && (out.empty() || out.back() != '\n')) out += "\r\n";

  bool open_line = false;
  for (const file_entry& e : list.entries) {
    const std::string& text = e.lines.text();
    if (text.empty()) continue;
    // Only a file's very last line is read without a newline; once sorting or
    // an edit has put lines after it, it needs one.
    if (open_line) out += "\r\n";
    append_dos(out, text);
    open_line = text.back() != '\n';
  }
  out += CTRL_Z;
  return out;
}

bool save_file_list(int area, bool batch) {
  return save_file_list_path(area_at(area).list_file, batch);
}

bool save_file_list_path(std::string_view path, bool batch) {
  // The old list is held with no sharing until the new one has replaced it.
  DosFile held;
  for (int attempt = 1;; ++attempt) {
    if (held.open(path, Access::read_write, Share::deny_all)) break;
    int e = held.error();
    if (e == EACCES) {
      if (!wait_in_use(path, "save") || attempt >= 4) return false;
      continue;
    }
    report_error(path, error_text(e), batch);
    return false;
  }
  int err = 0;
  bool written;
  try {
    std::string bytes = file_list_bytes(file_list);
    written = replace_file(path, bytes, err, &held);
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
