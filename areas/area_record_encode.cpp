/*
 * Packs area values into a zeroed fixed-size record, and a directory name into node-file bytes the
 * caller owns. Texts go through put_length_prefixed_text, which checks the bounds and cuts;
 * numbers go through put_word, which checks nothing and relies on the fixed offsets.
 */
#include "areas/area_record_encode.h"

#include <algorithm>

namespace koram {

namespace {

void put_word(std::span<std::uint8_t> bytes, std::size_t offset, std::int16_t value) {
  // Low byte first: 300 (0x012C) is stored as 2C 01, and -1 as FF FF.
  const auto v = static_cast<std::uint16_t>(value);
  bytes[offset] = static_cast<std::uint8_t>(v & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

bool put_length_prefixed_text(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t width,
                              std::string_view text) {
  // A zero width is refused first, because width - 1 below would wrap around. The extra 1 counts
  // the length byte.
  if (width == 0 || offset + 1 + width > bytes.size()) return false;
  const std::size_t length = std::min(text.size(), width - 1);
  bytes[offset] = static_cast<std::uint8_t>(length);
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1), width, std::uint8_t{0});
  std::copy_n(text.begin(), length, bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1));
  return length == text.size();
}

std::array<std::uint8_t, AREA_RECORD_SIZE> encode_area_record(const area_record_values& r) {
  std::array<std::uint8_t, AREA_RECORD_SIZE> out{};
  put_word(out, AREA_SECURITY, r.security);
  // The answers are dropped here, so a text that is too long ends up cut in the record without the
  // caller being told.
  put_length_prefixed_text(out, AREA_DESCRIPTION_LENGTH, AREA_DESCRIPTION_WIDTH, r.description);
  put_length_prefixed_text(out, AREA_DOWNLOAD_LENGTH, AREA_PATH_WIDTH, r.download_path);
  put_length_prefixed_text(out, AREA_UPLOAD_LENGTH, AREA_PATH_WIDTH, r.upload_path);
  out[AREA_PREVIEW] = r.preview;
  out[AREA_ACCESS_EXACT] = r.access_exact;
  out[AREA_CDROM_FLAG] = r.cdrom;
  out[AREA_SEARCHABLE] = r.searchable;
  out[AREA_FREE] = r.free;
  for (int i = 0; i < AREA_PRIVILEGED_COUNT; ++i) {
    put_word(out, AREA_PRIVILEGED + 2 * static_cast<std::size_t>(i),
             r.privileged[static_cast<std::size_t>(i)]);
  }
  std::copy(r.reserved.begin(), r.reserved.end(), out.begin() + AREA_RESERVED);
  return out;
}

bool encode_node_cdrom_dir(std::span<std::uint8_t> konode, std::string_view dir) {
  return put_length_prefixed_text(konode, NODE_CDROM_DIR_LENGTH, NODE_CDROM_DIR_WIDTH, dir);
}

}  // namespace koram
