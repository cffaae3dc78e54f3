/*
 * Checks the encoders against literal byte offsets as well as against the matching decoders, so a
 * wrong offset shared by both sides would still show. Buffers prefilled with 0xEE reveal writes
 * outside a field.
 */
#include "areas/area_record_encode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace koram {
namespace {

TEST(AreaRecordEncode, EveryFieldLandsAtItsOffsetAndDecodesBack) {
  area_record_values v;
  v.security = 300;
  v.description = "Utilities";
  v.download_path = "C:\\KO\\FILES\\UTILS\\";
  v.upload_path = "C:\\KO\\UPLOAD\\";
  v.preview = 1;
  v.access_exact = 1;
  v.cdrom = 1;
  v.searchable = 0;
  v.free = 1;
  v.privileged = {10, 20, 30, 40, -1};
  v.reserved[0] = 0x11;
  v.reserved[75] = 0x22;
  const auto r = encode_area_record(v);

  // 300 is 0x012C, stored low byte first.
  EXPECT_EQ(r[0], 0x2C);
  EXPECT_EQ(r[1], 0x01);
  EXPECT_EQ(r[2], 9);
  // Ten characters are compared, so the zero behind the nine of the name is checked too. The
  // explicit count keeps that zero in the expected string.
  EXPECT_EQ(std::string(r.begin() + 3, r.begin() + 13), std::string("Utilities\0", 10));
  EXPECT_EQ(r[43], 18);
  EXPECT_EQ(r[104], 13);
  EXPECT_EQ(std::string(r.begin() + 105, r.begin() + 118), "C:\\KO\\UPLOAD\\");
  EXPECT_EQ((std::vector<int>{r[165], r[166], r[167], r[168], r[169]}),
            (std::vector<int>{1, 1, 1, 0, 1}));
  // Five words of two bytes fill 170 to 179; the last, -1, gives FF FF. The reserved bytes follow
  // from 180, so reserved[75] is the record's last byte, 255.
  EXPECT_EQ((std::vector<int>{r[170], r[171], r[176], r[177], r[178], r[179]}),
            (std::vector<int>{10, 0, 40, 0, 0xFF, 0xFF}));
  EXPECT_EQ(r[180], 0x11);
  EXPECT_EQ(r[255], 0x22);

  const area_record_fields back = decode_area_record(r);
  EXPECT_EQ(back.description, "Utilities");
  EXPECT_EQ(back.download_path, "C:\\KO\\FILES\\UTILS\\");
  EXPECT_EQ(back.cdrom, 1);
}

TEST(AreaRecordEncode, ATextIsCutToItsFieldLessOneAndEndsInAZero) {
  std::vector<std::uint8_t> bytes(AREA_RECORD_SIZE, 0xEE);
  EXPECT_FALSE(put_length_prefixed_text(bytes, AREA_DESCRIPTION_LENGTH, AREA_DESCRIPTION_WIDTH,
                                        std::string(45, 'x')));
  // The field is 40 wide, so 39 of the 45 characters are kept and the last byte is the zero.
  EXPECT_EQ(bytes[AREA_DESCRIPTION_LENGTH], 39);
  EXPECT_EQ(bytes[AREA_DESCRIPTION + 38], 'x');
  EXPECT_EQ(bytes[AREA_DESCRIPTION + 39], 0);
  EXPECT_EQ(bytes[AREA_DOWNLOAD_LENGTH], 0xEE);  // the next field is untouched
  EXPECT_EQ(length_prefixed_text(bytes, AREA_DESCRIPTION_LENGTH, AREA_DESCRIPTION_WIDTH),
            std::string(39, 'x'));

  // Exactly 39 characters is the longest text that still counts as fitting.
  EXPECT_TRUE(put_length_prefixed_text(bytes, AREA_DESCRIPTION_LENGTH, AREA_DESCRIPTION_WIDTH,
                                       std::string(39, 'y')));
  EXPECT_EQ(bytes[AREA_DESCRIPTION_LENGTH], 39);

  // A field reaching past the bytes is refused without writing.
  std::vector<std::uint8_t> short_bytes(20, 0xEE);
  // The field would need 2 + 1 + 40 = 43 bytes, but there are 20.
  EXPECT_FALSE(put_length_prefixed_text(short_bytes, 2, 40, "x"));
  EXPECT_EQ(short_bytes, std::vector<std::uint8_t>(20, 0xEE));
}

TEST(AreaRecordEncode, NodeFileCarriesTheCdromListDirectory) {
  std::vector<std::uint8_t> konode(NODE_CDROM_DIR + NODE_CDROM_DIR_WIDTH, 0);
  EXPECT_TRUE(encode_node_cdrom_dir(konode, "C:\\KO\\CDLISTS\\"));
  EXPECT_EQ(konode[NODE_CDROM_DIR_LENGTH], 14);
  EXPECT_EQ(decode_node_cdrom_dir(konode), "C:\\KO\\CDLISTS\\");
}

}  // namespace
}  // namespace koram
