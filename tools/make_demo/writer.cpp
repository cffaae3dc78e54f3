// Writing the demo's areas onto the drives.
#include "tools/make_demo/writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

#include "areas/area_record_encode.h"
#include "config/configuration.h"
#include "file_list/file_list.h"
#include "file_list/header.h"
#include "platform/files/text.h"
#include "platform/files/text_reader.h"
#include "tools/demo_archive.h"

namespace koram::demo {

// Puts a planned area onto the host directories that stand for the DOS drives, and tallies the
// entries whose disk state departs from the list. Directories come first, then files, then the
// list, which grows in memory as lines that carry their own newlines and is joined and turned into
// DOS text only at the end. The first step that fails ends the work with a message in err, and
// what was written before it stays on disk.
std::string dos_text(const std::vector<std::string>& lines, bool ctrl_z) {
  std::string text;
  for (const std::string& line : lines) text += line;
  std::string out = koram::to_dos_text(text);
  if (ctrl_z) out += CTRL_Z;
  return out;
}

Counts counts_of(const Area& a) {
  Counts c;
  for (const Entry& e : a.entries) {
    c.missing += e.disk == OnDisk::missing;
    c.wrong += e.disk == OnDisk::wrong_size;
    c.offline += e.disk == OnDisk::offline;
  }
  return c;
}

namespace {

// Starts from 1 January 1990, so an area that is empty or has only older entries gets that date;
// missing and offline entries count too.
Day latest(const Area& a) {
  Day d{1990, 1, 1, 0, 0, 0};
  for (const Entry& e : a.entries) d = std::max(d, e.date);
  return d;
}

}  // namespace

bool write_area(Disk& disk, const Area& a, int area_number, std::string& err) {
  if (!disk.directory(a.record.download_path, err)) return false;
  for (const std::string& d : a.further_dirs) {
    if (!disk.directory(d, err)) return false;
  }
  // Opening a file makes no directory, so e.dir must be among those made above or exist already.
  // Missing and offline entries put nothing on disk.
  for (const Entry& e : a.entries) {
    const fs::path path = disk.host(e.dir) / e.name;
    if (e.disk == OnDisk::right) {
      if (!disk.file(path, e.size, e.bytes, e.date, err)) return false;
    } else if (e.disk == OnDisk::wrong_size) {
      if (!disk.file(path, e.disk_size, std::nullopt, e.disk_date, err)) return false;
    }
  }
  for (const Loose& f : a.loose) {
    if (!disk.file(disk.host(f.dir) / f.name, f.size, f.bytes, f.date, err)) return false;
  }
  if (!a.has_list) return true;

  std::vector<std::string> lines;
  if (a.header == Header::standard) {
    std::string total = std::to_string(listed_total(a));
    group_number(total);
    lines = standard_header(a.record.description, area_number, a.record.cdrom != 0,
                            static_cast<int>(a.entries.size()), total, to_tm(latest(a)));
  } else if (a.header == Header::banner) {
    for (const std::string& b : a.banner) lines.push_back(b + "\n");
  }
  // Runs while lines holds only the header, since the entries added below must pass the opposite
  // test.
  for (const std::string& h : lines) {
    if (is_entry_line(h)) {
      err = "a header line of area " + std::to_string(area_number) + " reads as an entry";
      return false;
    }
  }
  for (const Entry& e : a.entries) {
    const std::vector<std::string> el = entry_lines(e);
    // Only the first line is tested, and its newline counts towards LINE_KEEP.
    if (!is_entry_line(el[0]) || el[0].size() > LINE_KEEP) {
      err = "the entry " + e.name + " of area " + std::to_string(area_number) +
            " does not read back as one";
      return false;
    }
    lines.insert(lines.end(), el.begin(), el.end());
  }
  return disk.text(disk.host(a.list_file), dos_text(lines, true), err);
}

}  // namespace koram::demo
