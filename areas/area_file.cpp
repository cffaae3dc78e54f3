/*
 * Decodes area data from bytes already in memory and packs areas into a compact table. Record
 * texts pass through one length-prefixed reader, while the external list is read line by line and
 * handed to a callback that can stop it. The table holds 16-bit offsets into three string pools,
 * and its limits keep those offsets in range. Views returned by at() point into the pools, so
 * adding, shrinking or clearing can leave them dangling.
 */
#include "areas/area_file.h"

#include <algorithm>
#include <cstring>

#include "platform/files/text.h"
#include "platform/files/text_reader.h"

namespace koram {

namespace {

std::string_view up_to_nul(std::string_view text) {
  // Without a NUL, find gives npos, the largest value, and min turns it into the whole length.
  return text.substr(0, std::min(text.find('\0'), text.size()));
}

}  // namespace

std::string length_prefixed_text(std::span<const std::uint8_t> bytes, std::size_t offset,
                                 std::size_t width) {
  // A width of 0 has to leave here, because width - 1 below would wrap around.
  if (offset >= bytes.size() || width == 0) return {};
  std::size_t len = bytes[offset];
  if (len >= width) len = width - 1;
  const std::size_t start = offset + 1;
  std::string text;
  // The second condition lets a buffer that ends inside the field give the characters it has.
  for (std::size_t i = 0; i < len && start + i < bytes.size(); ++i) {
    const std::uint8_t c = bytes[start + i];
    if (c == 0) break;
    text.push_back(static_cast<char>(c));
  }
  return text;
}

std::string decode_node_cdrom_dir(std::span<const std::uint8_t> konode) {
  return length_prefixed_text(konode, NODE_CDROM_DIR_LENGTH, NODE_CDROM_DIR_WIDTH);
}

std::span<const std::uint8_t, AREA_RECORD_SIZE> area_record_span(
    std::span<const std::uint8_t> bytes, std::size_t record) {
  // The record must lie whole inside bytes; the span calls do not check it. Record 2 covers bytes
  // 512 to 767.
  return bytes.subspan(record * AREA_RECORD_SIZE).first<AREA_RECORD_SIZE>();
}

area_record_fields decode_area_record(std::span<const std::uint8_t, AREA_RECORD_SIZE> record) {
  area_record_fields r;
  r.description = length_prefixed_text(record, AREA_DESCRIPTION_LENGTH, AREA_DESCRIPTION_WIDTH);
  r.download_path = length_prefixed_text(record, AREA_DOWNLOAD_LENGTH, AREA_PATH_WIDTH);
  // area_list_file_name appends the file name directly and relies on this backslash.
  end_with_backslash(r.download_path);
  r.cdrom = record[AREA_CDROM_FLAG];
  return r;
}

std::string area_list_file_name(const area_record_fields& r, std::string_view cdrom_list_dir,
                                int area_number) {
  if (r.cdrom == 0) return r.download_path + "kofiles.bbs";
  // Area 12 gives "kofiles.12". Nothing is put between directory and name, so the directory must
  // bring its own backslash.
  return std::string(cdrom_list_dir) + "kofiles." + std::to_string(area_number);
}

void decode_external_areas(std::span<const std::uint8_t> bytes,
                           const std::function<bool(external_area&&)>& add) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::size_t pos = 0;
  const auto gets = [&](std::string& line) {
    return read_text_line(text, pos, EXTERNAL_LINE_READ, line);
  };
  std::string description, path, list_file;
  for (;;) {
    if (!gets(description)) return;
    description = up_to_nul(description);
    remove_newline(description);
    trim_trailing_blanks(description);
    // A line of nothing but blanks is empty by now and ends the list too.
    if (description.empty()) return;
    // A group cut short by the end of the file is not an area.
    if (!gets(path)) return;
    if (!gets(list_file)) return;
    path = up_to_nul(path);
    remove_newline(path);
    end_with_backslash(path);
    upper_case(path);
    list_file = up_to_nul(list_file);
    remove_newline(list_file);
    upper_case(list_file);
    if (!add(external_area{description, path, list_file})) return;
  }
}

std::uint16_t PackedAreas::append(std::string& pool, std::string_view text) {
  // The text starts where the pool ends now. add stores nothing once a pool is over 63300 bytes,
  // so the offset fits 16 bits.
  const auto offset = static_cast<std::uint16_t>(pool.size());
  pool.append(up_to_nul(text));
  // text_at finds the end of the text by this zero: "Games" takes 6 bytes, and the next text
  // starts 6 further on.
  pool.push_back('\0');
  return offset;
}

std::string_view PackedAreas::text_at(const std::string& pool, std::uint16_t offset) {
  const char* start = pool.data() + offset;
  return std::string_view(start, std::strlen(start));
}

PackedAreas::Limit PackedAreas::add(std::string_view description, std::string_view path,
                                    std::string_view list_file, std::uint8_t kind) {
  const auto check = [this] {
    // With 9041 entries 9042 x 7 = 63294 passes; with 9042 the product is 63301 and the limit is
    // reported.
    if ((entries_.size() + 1) * AREA_ENTRY_BYTES > AREA_BLOCK_LIMIT) return Limit::too_many_areas;
    if (descriptions_.size() > AREA_BLOCK_LIMIT || paths_.size() > AREA_BLOCK_LIMIT ||
        list_files_.size() > AREA_BLOCK_LIMIT) {
      return Limit::pool_too_big;
    }
    return Limit::ok;
  };
  // Past a limit the offsets would no longer fit: nothing more is stored.
  if (const Limit before = check(); before != Limit::ok) return before;
  Packed p{};
  p.description = append(descriptions_, description);
  p.path = append(paths_, path);
  p.list_file = append(list_files_, list_file);
  p.kind = kind;
  entries_.push_back(p);
  // Checked again after storing, so the area that crosses a limit is kept and reported at once.
  return check();
}

area_entry PackedAreas::at(int index) const {
  const Packed& p = entries_[static_cast<std::size_t>(index)];
  return area_entry{text_at(descriptions_, p.description), text_at(paths_, p.path),
                    text_at(list_files_, p.list_file), p.kind};
}

void PackedAreas::clear() {
  // Swapping with an empty temporary gives the memory back, which clear() on the vector need not
  // do.
  std::vector<Packed>().swap(entries_);
  std::string().swap(descriptions_);
  std::string().swap(paths_);
  std::string().swap(list_files_);
}

// The argument is a size in bytes: 63300 reserves 9042 entries.
void PackedAreas::reserve_entries(std::size_t bytes) { entries_.reserve(bytes / AREA_ENTRY_BYTES); }

void PackedAreas::shrink_entries() {
  std::vector<Packed> exact;
  // The reservation comes first, so if it throws the table is unchanged. One spare entry is kept.
  exact.reserve(entries_.size() + 1);
  exact.assign(entries_.begin(), entries_.end());
  entries_.swap(exact);
}

void PackedAreas::shrink(std::string& pool) {
  std::string exact;
  exact.reserve(pool.size() + 5);
  exact.assign(pool);
  pool.swap(exact);
}

}  // namespace koram
