#include "platform/terminal/cp437.h"

#include <gtest/gtest.h>

namespace koram {
namespace {

TEST(Cp437, SampleGlyphs) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x19, U'\u2193'}, {0x1F, U'\u25BC'},
      {' ', U' '},       {'A', U'A'},       {'~', U'~'},       {0x7F, U'\u2302'}, {0x80, U'\u00C7'},
      {0x9E, U'\u20A7'}, {0xB0, U'\u2591'}, {0xB3, U'\u2502'}, {0xBA, U'\u2551'}, {0xC4, U'\u2500'},
      {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xD9, U'\u2518'}, {0xDA, U'\u250C'}, {0xDB, U'\u2588'},
      {0xE1, U'\u00DF'}, {0xFB, U'\u221A'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cp437_to_unicode(c.byte), c.glyph) << "byte " << int(c.byte);
}

// Every byte but 0 (shown as a blank) has a glyph of its own, so no two table
// entries can be the same by mistake.
TEST(Cp437, EveryByteHasItsOwnGlyph) {
  for (int b = 1; b < 256; ++b)
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<std::uint8_t>(b))), b) << b;
  EXPECT_EQ(unicode_to_cp437(U'\u4E00'), -1);
}

TEST(Cp437, ToUtf8) {
  EXPECT_EQ(cp437_to_utf8("\x02"
                          "A\xFB\xC9\xCD\xBB"),
            "☻A√╔═╗");
  EXPECT_EQ(cp437_to_utf8(std::string_view("a\0b", 3)), "a b");
  EXPECT_EQ(cp437_to_utf8(""), "");
}

}  // namespace
}  // namespace koram
