/*
 * Checks the in-place edits and the character count on short literal texts, mostly through tables
 * of cases.
 */
#include "platform/files/text.h"

#include <string>

#include <gtest/gtest.h>

namespace koram {
namespace {

TEST(StringRoutines, DeleteReplaceCountInsert) {
  std::string s = "1,234,567";
  delete_char(',', s);
  EXPECT_EQ(s, "1234567");
  s = ",,,";
  delete_char(',', s);
  EXPECT_EQ(s, "");
  s = "a.b.c\n";
  replace_char(s, '.', '-');
  EXPECT_EQ(s, "a-b-c\n");
  // The comparison covers the length too, so the NUL itself must be gone, not just hidden at the
  // end.
  replace_char(s, '\n', '\0');
  EXPECT_EQ(s, "a-b-c");
  EXPECT_EQ(count_char("a,b,,c", ','), 3);
  EXPECT_EQ(count_char("", ','), 0);

  // Start, middle and end of a seven-character text; position 7 equals its size and appends.
  struct Case {
    std::size_t pos;
    std::string expected;
  } cases[] = {{4, "1234,567"}, {0, ",1234567"}, {7, "1234567,"}};
  for (const Case& c : cases) {
    std::string t = "1234567";
    insert_at(",", t, c.pos);
    EXPECT_EQ(t, c.expected);
  }
}

// In the last case pattern and replacement are the same, so searching the output again would never
// finish.
TEST(StringRoutines, ReplaceAllReplacesEachOccurrenceOnce) {
  struct Case {
    std::string text, replacement, expected;
  } cases[] = {
      {"list +f", "C:\\FILES\\A.ZIP", "list C:\\FILES\\A.ZIP"},
      {"+f and +f", "X", "X and X"},
      {"no pattern", "X", "no pattern"},
      // A replacement holding the pattern is not searched again.
      {"view +f", "D:\\+F\\+f.zip", "view D:\\+F\\+f.zip"},
      {"+f+f", "+f", "+f+f"},
  };
  for (const Case& c : cases) {
    std::string t = c.text;
    replace_all(t, "+f", c.replacement);
    EXPECT_EQ(t, c.expected);
  }
}

}  // namespace
}  // namespace koram
