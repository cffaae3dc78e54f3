// The BBS's area files read from their bytes, and the compact area table
// they fill.
//
// KONODE.DAT (read only): 47 bytes not used here, then one length byte L and
// L characters: the directory that holds the file lists of CD-ROM areas, used
// exactly as stored (at most 39 characters).
//
// KOFAREA.DAT: 256-byte records, little-endian, no header; record i is area
// number i + 1. Texts are one length byte and a field of fixed width, kept
// NUL-terminated inside the field, so a stored length equal to (or above) the
// width reads as the width less one.
//
//   offset width field
//        0     2 security           signed 16-bit
//        2     1 description length
//        3    40 description
//       43     1 download_path length
//       44    60 download_path      the area's files; ends in a backslash
//      104     1 upload_path length
//      105    60 upload_path
//      165     1 preview
//      166     1 access_exact
//      167     1 cdrom              0 normal, otherwise a CD-ROM area
//      168     1 searchable
//      169     1 free
//      170    10 privileged         5 x signed 16-bit
//      180    76 reserved
//
// The external-area file (text, default "koram.bbs"): groups of three lines of
// at most 79 characters (each read takes at most 80 characters, newline
// included): the description (trailing blanks removed; an empty one, or one
// that meets the end of the file, ends the list), the directory (a backslash
// appended when missing, upper-cased) and the full path of its file list
// (upper-cased). A group cut short by the end of the file is ignored.
//
// The table keeps its strings in three pools of NUL-terminated strings and
// each entry as three 16-bit offsets and a kind byte, with the limits that
// follow from that: at most 9041 areas ((areas + 1) x 7 <= 63300) and at most
// 63300 bytes in each pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace koram {

constexpr std::uint8_t AREA_NORMAL = 0;
constexpr std::uint8_t AREA_CDROM = 1;
constexpr std::uint8_t AREA_EXTERNAL = 2;

// KONODE.DAT
constexpr std::size_t NODE_CDROM_DIR_LENGTH = 47;
constexpr std::size_t NODE_CDROM_DIR = 48;
constexpr std::size_t NODE_CDROM_DIR_WIDTH = 40;

// KOFAREA.DAT records
constexpr std::size_t AREA_RECORD_SIZE = 256;
constexpr std::size_t AREA_SECURITY = 0;
constexpr std::size_t AREA_DESCRIPTION_LENGTH = 2;
constexpr std::size_t AREA_DESCRIPTION = 3;
constexpr std::size_t AREA_DESCRIPTION_WIDTH = 40;
constexpr std::size_t AREA_DOWNLOAD_LENGTH = 43;
constexpr std::size_t AREA_DOWNLOAD = 44;
constexpr std::size_t AREA_PATH_WIDTH = 60;
constexpr std::size_t AREA_UPLOAD_LENGTH = 104;
constexpr std::size_t AREA_UPLOAD = 105;
constexpr std::size_t AREA_PREVIEW = 165;
constexpr std::size_t AREA_ACCESS_EXACT = 166;
constexpr std::size_t AREA_CDROM_FLAG = 167;
constexpr std::size_t AREA_SEARCHABLE = 168;
constexpr std::size_t AREA_FREE = 169;
constexpr std::size_t AREA_PRIVILEGED = 170;
constexpr int AREA_PRIVILEGED_COUNT = 5;
constexpr std::size_t AREA_RESERVED = 180;
constexpr std::size_t AREA_RESERVED_WIDTH = 76;

// External-area file: characters taken by one read, newline included.
constexpr std::size_t EXTERNAL_LINE_READ = 80;

// Limits of the compact table.
constexpr std::size_t AREA_ENTRY_BYTES = 7;
constexpr std::size_t AREA_BLOCK_LIMIT = 63300;
constexpr std::size_t AREA_BLOCK_CAP = 63434;
constexpr int AREA_MAX = 9041;

// One area as the other modules read it. The texts point into the table and
// stay valid until the table is next loaded or freed; each is followed by a
// NUL in memory.
struct area_entry {
  std::string_view description;
  std::string_view path;
  std::string_view list_file;
  std::uint8_t kind = AREA_NORMAL;
};

// The fields of a KOFAREA.DAT record that the table uses.
struct area_record_fields {
  std::string description;
  std::string download_path;  // with its final backslash
  std::uint8_t cdrom = 0;
};

// A length-prefixed text: the length byte at offset, the field of width bytes
// behind it. A length of width or more reads as width - 1; the text also ends
// at a zero byte.
std::string length_prefixed_text(std::span<const std::uint8_t> bytes, std::size_t offset,
                                 std::size_t width);

// The CD-ROM list directory of a KONODE.DAT (as much of it as the bytes hold).
std::string decode_node_cdrom_dir(std::span<const std::uint8_t> konode);

std::span<const std::uint8_t, AREA_RECORD_SIZE> area_record_span(
    std::span<const std::uint8_t> bytes, std::size_t record);
area_record_fields decode_area_record(std::span<const std::uint8_t, AREA_RECORD_SIZE> record);

// The file list of an area read from KOFAREA.DAT: in its own directory, or
// for a CD-ROM area "kofiles.<n>" in the CD-ROM list directory.
std::string area_list_file_name(const area_record_fields& r, std::string_view cdrom_list_dir,
                                int area_number);

struct external_area {
  std::string description;
  std::string path;
  std::string list_file;
};
// Reads the groups of an external-area file's bytes in DOS text mode (CR LF
// is one newline, Ctrl-Z ends the text) and hands each to add; stops at the
// end of the list or when add answers false.
void decode_external_areas(std::span<const std::uint8_t> bytes,
                           const std::function<bool(external_area&&)>& add);

// The compact table: entries of three pool offsets and a kind. The area
// table (areas/area_table.h) keeps its areas in one.
class PackedAreas {
 public:
  enum class Limit { ok, too_many_areas, pool_too_big };

  // Stores an area (each text up to its first NUL) and answers whether the
  // table is still within its limits; the area is stored either way.
  Limit add(std::string_view description, std::string_view path, std::string_view list_file,
            std::uint8_t kind);
  int count() const { return static_cast<int>(entries_.size()); }
  area_entry at(int index) const;
  std::size_t description_bytes() const { return descriptions_.size(); }
  std::size_t path_bytes() const { return paths_.size(); }
  std::size_t list_file_bytes() const { return list_files_.size(); }
  void clear();

  // The reservations made before loading (entries, then the three pools) and
  // the shrink after it; each may throw std::bad_alloc.
  void reserve_entries(std::size_t bytes);
  void reserve_descriptions(std::size_t bytes) { descriptions_.reserve(bytes); }
  void reserve_paths(std::size_t bytes) { paths_.reserve(bytes); }
  void reserve_list_files(std::size_t bytes) { list_files_.reserve(bytes); }
  void shrink_entries();
  void shrink_descriptions() { shrink(descriptions_); }
  void shrink_paths() { shrink(paths_); }
  void shrink_list_files() { shrink(list_files_); }

 private:
  struct Packed {
    std::uint16_t description;
    std::uint16_t path;
    std::uint16_t list_file;
    std::uint8_t kind;
  };
  static std::uint16_t append(std::string& pool, std::string_view text);
  static std::string_view text_at(const std::string& pool, std::uint16_t offset);
  static void shrink(std::string& pool);

  std::vector<Packed> entries_;
  std::string descriptions_;
  std::string paths_;
  std::string list_files_;
};

}  // namespace koram
