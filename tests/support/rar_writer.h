// A small writer of RAR archives (the format of RAR 1.5 to 4.x) whose members
// are stored, not compressed, for the tests of the archive reader: no
// archiver on the machine writes RAR.
//
// The archive is a marker block, a main header, one file header per member
// followed by its data, and an end-of-archive header. Every header begins
// with a 2-byte CRC (the low half of the CRC-32 of the header's bytes after
// it), its type, 2 bytes of flags and its 2-byte size:
//
//   marker      "Rar!" 0x1A 0x07 0x00
//   main        type 0x73, flags 0, size 13, 6 reserved bytes
//   file        type 0x74, flags 0x8000 (a data area follows), size 32 + N,
//               packed size (4), unpacked size (4), host OS 0 (MS-DOS),
//               CRC-32 of the data (4), DOS time and date (4), version 20,
//               method 0x30 (stored), name length N (2), attributes 0x20 (4),
//               the name
//   end         type 0x7B, flags 0x4000, size 7
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "tools/demo_archive.h"

namespace koram::test_support {

namespace rar {

// A header: its CRC in front of the bytes given (type onwards).
inline std::string header(const std::string& body) {
  std::string out;
  demo::put_le(out, demo::crc32(body) & 0xFFFF, 2);
  return out + body;
}

}  // namespace rar

inline std::string rar_bytes(const std::vector<demo::archive_member>& members,
                             const std::tm& when) {
  std::string out("Rar!\x1A\x07\x00", 7);
  std::string main;
  main += '\x73';
  demo::put_le(main, 0, 2);
  demo::put_le(main, 13, 2);
  demo::put_le(main, 0, 2);
  demo::put_le(main, 0, 4);
  out += rar::header(main);
  for (const demo::archive_member& m : members) {
    std::string file;
    file += '\x74';
    demo::put_le(file, 0x8000, 2);
    demo::put_le(file, static_cast<std::uint32_t>(32 + m.name.size()), 2);
    demo::put_le(file, static_cast<std::uint32_t>(m.data.size()), 4);
    demo::put_le(file, static_cast<std::uint32_t>(m.data.size()), 4);
    file += '\0';
    demo::put_le(file, demo::crc32(m.data), 4);
    demo::put_le(file, demo::dos_date_time(when), 4);
    file += static_cast<char>(20);
    file += '\x30';
    demo::put_le(file, static_cast<std::uint32_t>(m.name.size()), 2);
    demo::put_le(file, 0x20, 4);
    file += m.name;
    out += rar::header(file);
    out += m.data;
  }
  std::string end;
  end += '\x7B';
  demo::put_le(end, 0x4000, 2);
  demo::put_le(end, 7, 2);
  out += rar::header(end);
  return out;
}

}  // namespace koram::test_support
