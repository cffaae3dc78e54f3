// Writing KOFAREA.DAT records and the CD-ROM list directory of KONODE.DAT:
// the counterpart of the decoders in area_table.h, with the same offsets.
//
// A text is stored as its length byte and the characters, followed by a zero
// byte inside the field; a text longer than the field's width less one is cut
// to that, so the zero always fits. The bytes behind the zero are zero here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "areas/area_table.h"

namespace koram {

// Every field of a KOFAREA.DAT record; the defaults are those of a new record
// (its paths are the BBS directory, which only the caller knows).
struct area_record_values {
  std::int16_t security = 5;
  std::string description = "Untitled File Area";
  std::string download_path;
  std::string upload_path;
  std::uint8_t preview = 0;
  std::uint8_t access_exact = 0;
  std::uint8_t cdrom = 0;
  std::uint8_t searchable = 1;
  std::uint8_t free = 0;
  std::array<std::int16_t, AREA_PRIVILEGED_COUNT> privileged{};
  std::array<std::uint8_t, AREA_RESERVED_WIDTH> reserved{};
};

// Stores text as a length-prefixed text: the length byte at offset, the
// characters and a zero byte in the width bytes behind it (the rest of the
// field is zeroed). Answers false, storing the first width - 1 characters,
// when the text did not fit.
bool put_length_prefixed_text(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t width,
                              std::string_view text);

std::array<std::uint8_t, AREA_RECORD_SIZE> encode_area_record(const area_record_values& r);

// Stores the CD-ROM list directory into the bytes of a KONODE.DAT, which must
// reach at least to the end of its field (NODE_CDROM_DIR + NODE_CDROM_DIR_WIDTH).
bool encode_node_cdrom_dir(std::span<std::uint8_t> konode, std::string_view dir);

}  // namespace koram
