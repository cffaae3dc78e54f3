// A ZIP archive of one member packed the PKZIP 1.x way, with Shrink (method
// 1), written byte by byte: libarchive reads such archives but cannot unpack
// the member, 7-Zip can.
//
// Shrink is LZW: codes 0-255 stand for their byte, 256 is the escape for the
// code-size and clearing controls and new strings take codes from 257 on, one
// for each code written after the first (the string before it and the first
// byte of the next). Codes are 9 bits wide until the packer widens them with
// the escape, written from the low bit up. A member of fewer than 255 new
// strings never needs a wider code, so none is written here.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "tools/demo_archive.h"

namespace koram::test_support {

inline std::string shrink(std::string_view data) {
  std::map<std::pair<int, unsigned char>, int> strings;  // (prefix code, byte) -> code
  int next_code = 257;
  std::string out;
  std::uint32_t bits = 0;
  int held = 0;
  const auto put = [&](int code) {
    bits |= static_cast<std::uint32_t>(code) << held;
    held += 9;
    while (held >= 8) {
      out += static_cast<char>(bits & 0xFF);
      bits >>= 8;
      held -= 8;
    }
  };
  int current = -1;
  for (char ch : data) {
    const auto c = static_cast<unsigned char>(ch);
    if (current < 0) {
      current = c;
      continue;
    }
    const auto it = strings.find({current, c});
    if (it != strings.end()) {
      current = it->second;
      continue;
    }
    put(current);
    if (next_code >= 512) throw std::length_error("too much to shrink with 9-bit codes");
    strings[{current, c}] = next_code++;
    current = c;
  }
  if (current >= 0) put(current);
  if (held > 0) out += static_cast<char>(bits & 0xFF);
  return out;
}

// The bytes of a ZIP holding name with data, shrunk.
inline std::string shrunk_zip(std::string_view name, std::string_view data) {
  using demo::put_le;
  const std::string packed = shrink(data);
  const std::uint32_t crc = demo::crc32(data);
  const std::uint32_t stamp = 0x1E210000;  // 1 Jan 1995, midnight
  const auto common = [&](std::string& h) {
    put_le(h, 10, 2);  // version needed: 1.0
    put_le(h, 0, 2);   // flags
    put_le(h, 1, 2);   // method 1: Shrink
    put_le(h, stamp, 4);
    put_le(h, crc, 4);
    put_le(h, static_cast<std::uint32_t>(packed.size()), 4);
    put_le(h, static_cast<std::uint32_t>(data.size()), 4);
    put_le(h, static_cast<std::uint32_t>(name.size()), 2);
    put_le(h, 0, 2);  // extra field
  };
  std::string zip;
  put_le(zip, 0x04034B50, 4);
  common(zip);
  zip += name;
  zip += packed;
  const auto directory_at = static_cast<std::uint32_t>(zip.size());
  std::string central;
  put_le(central, 0x02014B50, 4);
  put_le(central, 10, 2);  // made by: MS-DOS, 1.0
  common(central);
  put_le(central, 0, 2);  // comment
  put_le(central, 0, 2);  // disk
  put_le(central, 0, 2);  // internal attributes
  put_le(central, 0x20, 4);
  put_le(central, 0, 4);  // where the local header is
  central += name;
  zip += central;
  put_le(zip, 0x06054B50, 4);
  put_le(zip, 0, 2);
  put_le(zip, 0, 2);
  put_le(zip, 1, 2);
  put_le(zip, 1, 2);
  put_le(zip, static_cast<std::uint32_t>(central.size()), 4);
  put_le(zip, directory_at, 4);
  put_le(zip, 0, 2);
  return zip;
}

}  // namespace koram::test_support
