// Small archive writers for the demo BBS: ZIP through libarchive, and stored
// (uncompressed) LZH and ARJ archives written byte by byte, since libarchive
// writes neither. Header-only: every tools/*.cpp builds into a program of its
// own.
//
// LZH, level-0 headers, method -lh0- (stored), one per member, then a zero
// byte that ends the archive:
//
//   offset width
//        0     1 header size H: the bytes that follow the checksum byte
//        1     1 checksum: the sum of those H bytes, modulo 256
//        2     5 method "-lh0-"
//        7     4 packed size
//       11     4 original size
//       15     4 DOS time (low word) and date (high word)
//       19     1 attribute 0x20
//       20     1 header level 0
//       21     1 name length N
//       22     N name
//     22+N     2 CRC-16 (polynomial 0xA001 reflected, start 0) of the data
//
// ARJ, method 0 (stored): a main header, one local header per member followed
// by its data, and an empty header (id, size 0). Every header is the id
// 0x60 0xEA, the basic header size (2 bytes), the basic header, its CRC-32
// and a zero extended-header size. The basic header is 30 fixed bytes, the
// NUL-terminated name and the NUL-terminated comment:
//
//   offset main header             local header
//        0 first header size 30    the same
//        1 archiver version        the same
//        2 version to extract      the same
//        3 host OS 0 (MS-DOS)      the same
//        4 flags 0                 the same
//        5 security version 0      method 0 (stored)
//        6 file type 2             file type 0 (binary)
//        7 reserved                reserved
//        8 created (DOS time)      modified (DOS time)
//       12 modified (DOS time)     packed size
//       16 archive size 0          original size
//       20 security envelope 0     CRC-32 of the data
//       24 filespec position 0     filespec position 0
//       26 envelope length 0       file attributes
//       28 encryption version 0    first chapter 0
//       29 last chapter 0          last chapter 0
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace koram::demo {

struct archive_member {
  std::string name;
  std::string data;
};

// DOS packed date and time: the date in the high word, the time (two-second
// steps) in the low word.
inline std::uint32_t dos_date_time(const std::tm& t) {
  const auto date =
      static_cast<std::uint32_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
  const auto time =
      static_cast<std::uint32_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  return (date << 16) | time;
}

inline std::uint32_t crc32(std::string_view bytes) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char ch : bytes) c = table[(c ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

inline std::uint16_t crc16(std::string_view bytes) {
  std::uint16_t c = 0;
  for (const char ch : bytes) {
    c ^= static_cast<std::uint8_t>(ch);
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? static_cast<std::uint16_t>(0xA001 ^ (c >> 1)) : c >> 1;
  }
  return c;
}

inline void put_le(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Writes bytes to path; false with err set when that fails.
inline bool write_bytes(const std::string& path, std::string_view bytes, std::string& err) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    err = "cannot write " + path;
    return false;
  }
  return true;
}

inline std::string lzh_bytes(const std::vector<archive_member>& members, const std::tm& when) {
  std::string out;
  for (const archive_member& m : members) {
    std::string h = "-lh0-";
    put_le(h, static_cast<std::uint32_t>(m.data.size()), 4);
    put_le(h, static_cast<std::uint32_t>(m.data.size()), 4);
    put_le(h, dos_date_time(when), 4);
    h += '\x20';
    h += '\0';
    h += static_cast<char>(m.name.size());
    h += m.name;
    put_le(h, crc16(m.data), 2);
    unsigned sum = 0;
    for (const char ch : h) sum += static_cast<std::uint8_t>(ch);
    out += static_cast<char>(h.size());
    out += static_cast<char>(sum & 0xFF);
    out += h;
    out += m.data;
  }
  out += '\0';
  return out;
}

namespace arj {

inline void append_header(std::string& out, const std::string& basic) {
  out += '\x60';
  out += '\xEA';
  put_le(out, static_cast<std::uint32_t>(basic.size()), 2);
  out += basic;
  put_le(out, crc32(basic), 4);
  put_le(out, 0, 2);
}

inline std::string fixed_part(std::uint8_t byte5, std::uint8_t file_type, std::uint32_t w8,
                              std::uint32_t w12, std::uint32_t w16, std::uint32_t w20,
                              std::uint16_t attributes) {
  std::string b;
  b += '\x1E';  // 30: the fixed part's size
  b += '\x0B';  // archiver version
  b += '\x01';  // version needed to extract
  b += '\0';    // MS-DOS
  b += '\0';    // flags
  b += static_cast<char>(byte5);
  b += static_cast<char>(file_type);
  b += '\0';
  put_le(b, w8, 4);
  put_le(b, w12, 4);
  put_le(b, w16, 4);
  put_le(b, w20, 4);
  put_le(b, 0, 2);  // filespec position
  put_le(b, attributes, 2);
  b += '\0';
  b += '\0';
  return b;
}

}  // namespace arj

inline std::string arj_bytes(std::string_view archive_name,
                             const std::vector<archive_member>& members, const std::tm& when) {
  const std::uint32_t stamp = dos_date_time(when);
  std::string out;
  std::string main = arj::fixed_part(0, 2, stamp, stamp, 0, 0, 0);
  main += archive_name;
  main += '\0';
  main += '\0';
  arj::append_header(out, main);
  for (const archive_member& m : members) {
    const auto size = static_cast<std::uint32_t>(m.data.size());
    std::string local = arj::fixed_part(0, 0, stamp, size, size, crc32(m.data), 0x20);
    local += m.name;
    local += '\0';
    local += '\0';
    arj::append_header(out, local);
    out += m.data;
  }
  out += '\x60';
  out += '\xEA';
  out += '\0';
  out += '\0';
  return out;
}

// A ZIP archive through libarchive; each member gets the time when.
inline bool write_zip(const std::string& path, const std::vector<archive_member>& members,
                      std::time_t when, std::string& err) {
  const std::unique_ptr<archive, int (*)(archive*)> a(archive_write_new(), archive_write_free);
  if (!a || archive_write_set_format_zip(a.get()) != ARCHIVE_OK ||
      archive_write_open_filename(a.get(), path.c_str()) != ARCHIVE_OK) {
    const char* why = a ? archive_error_string(a.get()) : nullptr;
    err = path + ": " + (why ? why : "cannot create the archive");
    return false;
  }
  for (const archive_member& m : members) {
    const std::unique_ptr<archive_entry, void (*)(archive_entry*)> e(archive_entry_new(),
                                                                     archive_entry_free);
    archive_entry_set_pathname(e.get(), m.name.c_str());
    archive_entry_set_filetype(e.get(), AE_IFREG);
    archive_entry_set_perm(e.get(), 0644);
    archive_entry_set_size(e.get(), static_cast<la_int64_t>(m.data.size()));
    archive_entry_set_mtime(e.get(), when, 0);
    if (archive_write_header(a.get(), e.get()) != ARCHIVE_OK ||
        archive_write_data(a.get(), m.data.data(), m.data.size()) !=
            static_cast<la_ssize_t>(m.data.size())) {
      const char* why = archive_error_string(a.get());
      err = path + ": " + (why ? why : "write failed");
      return false;
    }
  }
  if (archive_write_close(a.get()) != ARCHIVE_OK) {
    const char* why = archive_error_string(a.get());
    err = path + ": " + (why ? why : "close failed");
    return false;
  }
  return true;
}

}  // namespace koram::demo
