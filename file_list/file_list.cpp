// A list in memory and the loading of a list file: opening it (waiting
// while another program holds it), the progress notice, the outcome.
#include "file_list/file_list.h"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "areas/area_table.h"
#include "dialog/in_use.h"
#include "dialog/report.h"
#include "file_list/list_reader.h"
#include "platform/files/dos_file.h"
#include "platform/files/file_error.h"
#include "platform/files/text_reader.h"
#include "platform/machine/clock.h"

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
    log_error(path, left_out[i].first + left_out[i].second);
  if (left_out.size() > LEFT_OUT_LOGGED) {
    log_error(path, std::to_string(left_out.size() - LEFT_OUT_LOGGED) +
                        " more lines behind the end-of-file mark left out");
  }
}

ListOutcome load_file_list_path(FileList& list, std::string_view path, Reporter& reporter) {
  list.clear();
  DosFile f;
  if (!open_waiting(f, path, Access::read, Share::deny_write, "read", LIST_ATTEMPTS)) {
    if (f.in_use()) return {ListOutcome::in_use, std::string(path), {}};
    const int e = f.error();
    return {e == ENOENT ? ListOutcome::missing : ListOutcome::failed, std::string(path),
            error_text(e)};
  }

  long long shown_at = now_ms_coarse();
  std::unique_ptr<ProgressNotice> progress =
      reporter.progress("Loading files. One moment please...\n", 1, "Loading file area:");
  if (progress) progress->present();

  std::function<void(int)> on_entry;
  if (progress) {
    on_entry = [&](int count) {
      // The count reaches the terminal a few times a second, not per entry,
      // and is written into the notice only then.
      long long now = now_ms_coarse();
      if (now - shown_at < 100) return;
      shown_at = now;
      char num[16];
      std::snprintf(num, sizeof num, "%d", count);
      progress->show(20, num);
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
    return ListOutcome::failure(path, error_text(err));
  }
  if (!r.ok) {
    list.clear();
    return ListOutcome::failure(r.first, r.second);
  }
  list.on_disk = on_disk;
  log_left_out(path, r.left_out);
  if (r.marks_added) {
    return {ListOutcome::done_with_remark, "Smileys added in file list.",
            "Ctrl-S while in area will save this."};
  }
  return {};
}

ListOutcome load_file_list(FileList& list, const AreaTable& areas, int area, Reporter& reporter) {
  return load_file_list_path(list, areas.at(area).list_file, reporter);
}

}  // namespace koram
