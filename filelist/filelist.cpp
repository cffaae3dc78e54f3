// A list in memory and the loading of a list file: opening it (waiting
// while another program holds it), the progress window, the reports.
#include "filelist/filelist.h"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "areas/area_table.h"
#include "config/configuration.h"
#include "dialog/messages.h"
#include "filelist/header.h"
#include "filelist/list_reader.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dosfile.h"
#include "platform/file_error.h"
#include "platform/text.h"
#include "platform/text_reader.h"
#include "platform/window.h"

namespace koram {

std::size_t header_block::used() const {
  std::size_t n = 0;
  for (const std::string& l : lines) n += l.size() + 1;
  return n;
}

void FileList::clear() {
  entries = {};
  header = {};
  total_bytes_text.clear();
  blocks.clear();
  on_disk = {};
}

// --------------------------------------------------------------------- loading

void log_left_out(std::string_view path,
                  const std::vector<std::pair<std::string, std::string>>& left_out) {
  for (std::size_t i = 0; i < left_out.size() && i < LEFT_OUT_LOGGED; ++i)
    report_error(path, left_out[i].first + left_out[i].second, true);
  if (left_out.size() > LEFT_OUT_LOGGED) {
    report_error(path,
                 std::to_string(left_out.size() - LEFT_OUT_LOGGED) +
                     " more lines behind the end-of-file mark left out",
                 true);
  }
}

void report_list_in_use(std::string_view path, bool batch) {
  if (batch) report_error(path, "is in use by another program.", true);
}

namespace {

// Loads the list file at path; create_missing, when given, is offered a
// missing file to make (answering whether it did).
bool load_list_file(FileList& list, std::string_view path, bool batch,
                    const std::function<bool()>& create_missing) {
  list.clear();
  DosFile f;
  auto open = [&] {
    return open_waiting(f, path, Access::read, Share::deny_write, "read", LIST_ATTEMPTS);
  };
  if (!open()) {
    if (f.in_use()) {
      report_list_in_use(path, batch);
      return false;
    }
    const int e = f.error();
    if (e == ENOENT && batch) {
      report_error("KOFILES does not exist", "", true);
      return false;
    }
    // A missing list is offered to be made, then opened once more.
    const bool offered = e == ENOENT && create_missing;
    if (offered && !create_missing()) return false;
    if (!offered || !open()) {
      if (f.in_use()) {
        report_list_in_use(path, batch);
      } else {
        report_error(path, error_text(f.error()), batch);
      }
      return false;
    }
  }

  std::optional<Window> progress;
  long long shown_at = now_ms_coarse();
  progress_notice(progress, batch, "Loading files. One moment please...\n", 1,
                  "Loading file area:");
  if (progress) flush_screen();

  std::function<void(int)> on_entry;
  if (progress) {
    on_entry = [&](int count) {
      // The count reaches the terminal a few times a second, not per entry,
      // and is written into the window only then.
      long long now = now_ms_coarse();
      if (now - shown_at < 100) return;
      shown_at = now;
      char num[16];
      std::snprintf(num, sizeof num, "%d", count);
      progress->put(1, 20, num);
      flush_screen();
    };
  }
  // The file is read in blocks as the entries are taken from it, and the
  // snapshot of the file is taken from the same blocks.
  int err = 0;
  SnapshotBuilder snapshot;
  BlockReader read = [&f, &err, &snapshot](char* buffer, std::size_t size) {
    long got = f.read(buffer, size);
    if (got < 0)
      err = f.error();
    else
      snapshot.add(std::string_view(buffer, static_cast<std::size_t>(got)));
    return got;
  };
  bool read_failed = false;
  const std::int64_t file_bytes = f.size();
  list_read_result r = read_file_list(read, list, on_entry, read_failed,
                                      file_bytes > 0 ? static_cast<std::uint64_t>(file_bytes) : 0);
  ListSnapshot on_disk;
  if (!read_failed && r.ok) read_failed = !finish_snapshot(f, snapshot, on_disk, err);
  f.close();
  progress.reset();
  if (read_failed) {
    list.clear();
    report_error(path, error_text(err), batch);
    return false;
  }
  if (!r.ok) {
    list.clear();
    report_error(r.first, r.second, batch);
    return false;
  }
  list.on_disk = on_disk;
  log_left_out(path, r.left_out);
  if (r.marks_added && !batch)
    report_error("Smileys added in file list.", "Ctrl-S while in area will save this.", false);
  return true;
}

}  // namespace

bool load_file_list(FileList& list, const AreaTable& areas, int area, bool batch) {
  return load_list_file(list, areas.at(area).list_file, batch,
                        [&] { return create_file_list(areas, area, 0, "0", false); });
}

bool load_file_list_path(FileList& list, std::string_view path, bool batch) {
  return load_list_file(list, path, batch, {});
}

}  // namespace koram
