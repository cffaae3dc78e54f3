#include "file_list/header.h"

#include <cstdio>
#include <new>

#include "areas/area_table.h"
#include "file_list/file_list.h"
#include "file_list/save.h"
#include "platform/files/file_error.h"
#include "platform/files/replace.h"
#include "platform/machine/clock.h"

namespace koram {

namespace {

// The inside of a header line: 76 characters between the borders.
constexpr std::size_t HEADER_INSIDE = 76;

constexpr char VERTICAL = '\xB3';     // 179
constexpr char DOUBLE_FLAT = '\xCD';  // 205

std::string border_line(char left, char right) {
  std::string s(1, left);
  s.append(HEADER_INSIDE, DOUBLE_FLAT);
  s += right;
  s += '\n';
  return s;
}

std::string boxed(std::string_view inside) {
  std::string s(1, VERTICAL);
  s.append(inside);
  s += VERTICAL;
  s += '\n';
  return s;
}

// (76 - length) / 2 blanks before and (77 - length) / 2 after; a longer text
// is cut to 76 characters first.
std::string centred(std::string_view text) {
  text = text.substr(0, HEADER_INSIDE);
  std::string s((HEADER_INSIDE - text.size()) / 2, ' ');
  s.append(text);
  s.append((HEADER_INSIDE + 1 - text.size()) / 2, ' ');
  return s;
}

}  // namespace

std::vector<std::string> standard_header(std::string_view description, int area_number, bool cdrom,
                                         int file_count, std::string_view total_text,
                                         const std::tm& today) {
  char buf[160];
  std::vector<std::string> lines;
  lines.reserve(HEADER_BLOCK_LINES);
  lines.push_back(border_line('\xD5', '\xB8'));  // 213 184
  lines.push_back(boxed(centred(description)));
  std::snprintf(buf, sizeof buf,
                "                               File Area # %-4.1d                             ",
                area_number);
  lines.push_back(boxed(buf));
  lines.push_back(border_line('\xC6', '\xB5'));  // 198 181
  std::string counts = "Number of Files: " + std::to_string(file_count) +
                       "     Number of Bytes: " + std::string(total_text);
  lines.push_back(boxed(centred(counts)));
  lines.push_back(lines[3]);
  std::string date = format_time("%m/%d/%y", today);
  std::snprintf(buf, sizeof buf,
                cdrom ? "              CD-ROM Area: TRUE       Last Updated: %s                "
                      : "              CD-ROM Area: FALSE      Last Updated: %s                ",
                date.c_str());
  lines.push_back(boxed(buf));
  lines.push_back(lines[3]);
  lines.push_back(boxed("FILENAME       SIZE     DATE    FILE DESCRIPTION" + std::string(28, ' ')));
  lines.push_back(border_line('\xD4', '\xBE'));  // 212 190
  lines.push_back("\n");
  return lines;
}

namespace {

// The standard header block of an area.
std::vector<std::string> area_header(const AreaTable& areas, int area, int file_count,
                                     std::string_view total_text) {
  const area_entry a = areas.at(area);
  return standard_header(a.description, area + 1, a.kind != AREA_NORMAL, file_count, total_text,
                         local_now());
}

// Whether a header block is one KORAM wrote: its box's top edge on the first
// line, its bottom edge on the tenth.
bool standard_header_block(const header_block& header) {
  if (header.lines.size() < 10) return false;
  const auto edge = [](std::string_view line, char left, char right) {
    const std::string want = left + std::string(76, '\xCD') + right;
    return line.substr(0, line.find('\n')) == want;
  };
  return edge(header.lines[0], '\xD5', '\xB8') && edge(header.lines[9], '\xD4', '\xBE');
}

}  // namespace

ListOutcome make_header(FileList& list, const AreaTable& areas, int area, int file_count,
                        std::string_view total_text) {
  // A list with no entry lines may be one in another layout read whole as a
  // header block: its text is not given up for the standard header.
  if (list.entries.empty() && !list.header.lines.empty() && !standard_header_block(list.header))
    return ListOutcome::failure(areas.at(area).list_file, "No file entries: header not written");
  try {
    header_block block;
    block.lines = area_header(areas, area, file_count, total_text);
    list.header = std::move(block);
  } catch (const std::bad_alloc&) {
    return ListOutcome::failure("Not enough memory for HEADER", "");
  }
  return {};
}

ListOutcome write_new_file_list(const AreaTable& areas, int area, int file_count,
                                std::string_view total_text) {
  const area_entry a = areas.at(area);
  FileList list;
  list.header.lines = area_header(areas, area, file_count, total_text);
  const std::string bytes = file_list_bytes(list);
  int err = 0;
  if (!replace_file(a.list_file, bytes, err))
    return ListOutcome::failure(a.list_file, error_text(err));
  return {};
}

}  // namespace koram
