/*
 * Checks the text forms of a list with tables of input and expected output, plus a few single
 * calls. The rows sit where the code changes branch: each digit count of a size, the step from
 * bytes to megabytes, the longest piece that needs no break, and the shortest line that passes as
 * an entry line. Writing and reading a size are tested apart, because a size in megabytes or more
 * is rounded to one decimal and need not read back as the same number. The functions work on their
 * arguments alone, so the cases depend on no order.
 */
#include "file_list/list_text.h"

#include "file_list/file_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "config/configuration.h"
#include "platform/files/text_reader.h"
#include "platform/machine/clock.h"
#include "platform/testing/headless.h"
#include "platform/testing/test_clock.h"
#include "tests/file_list/file_list_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace koram {
namespace {

using test::first_line;

// A string and not the bare char: a literal plus a char would be pointer arithmetic, while a
// literal plus a string joins the two.
const std::string M(1, LINE_BREAK_MARK);

// ------------------------------------------------------------------ text forms

TEST(SizeText, EachRangeKeepsNineColumnsAndTheCommaInColumn17) {
  // The pair around 99,999,950,000 pins the rounding. One byte below it, 999,999 tenths of a
  // megabyte remain with 49,999 bytes over, which rounds down and still fits. At 99,999,950,000
  // the remainder is 50,000, the tenths become 1,000,000, and the loop moves on to gigabytes.
  struct Case {
    std::uint64_t size;
    const char* text;
  } cases[] = {
      {0, "    0,000"},
      {5, "    0,005"},
      {45, "    0,045"},
      {345, "    0,345"},
      {999, "    0,999"},
      {1000, "    1,000"},
      {1234, "    1,234"},
      {123456, "  123,456"},
      {999999, "  999,999"},
      {1000000, "1,000,000"},
      {1234567, "1,234,567"},
      {9999999, "9,999,999"},
      {10000000, "10000,000"},
      {12345678, "12345,678"},
      {99999999, "99999,999"},
      // Beyond the column: megabytes, then gigabytes ..., with one decimal.
      {100000000, "  100,0MB"},
      {123456789, "  123,5MB"},
      {4700000000, " 4700,0MB"},
      {99999949999, "99999,9MB"},
      {99999950000, "  100,0GB"},
      {UINT64_MAX, "18446,7PB"},
  };
  for (const Case& c : cases) {
    std::string text = format_size_text(c.size);
    EXPECT_EQ(text, c.text) << c.size;
    // With nine characters and three of them after the comma, the comma is at index 5 of the text,
    // so in column 12 + 5 = 17 of the line, where is_entry_line looks.
    ASSERT_EQ(text.size(), SIZE_TEXT_WIDTH);
    // Put into a first line, it is an entry line.
    EXPECT_TRUE(is_entry_line(first_line("A.ZIP", text, "01-01-94", "x") + "\n")) << c.size;
  }
}

TEST(SizeText, ReadsBackAsANumber) {
  // Commas are dropped, so "  123,5MB" gives the digits 1235, and 1235 tenths of 100,000 bytes
  // make 123,500,000. "99999,9EB" would exceed 64 bits and is held at the largest value instead of
  // wrapping.
  struct Case {
    const char* text;
    std::uint64_t value;
  } cases[] = {
      {"    0,005", 5},
      {"1,234,567", 1234567},
      {"12345,678", 12345678},
      {"  OFFLINE", 0},
      {"  offline", 0},
      {"", 0},
      {"   12\n", 12},
      {",,7,", 7},
      // The texts of sizes of 100,000,000 bytes and more: tenths of the unit.
      {"  100,0MB", 100000000},
      {"  123,5MB", 123500000},
      {" 4700,0MB", 4700000000},
      {"  100,0GB", 100000000000},
      {"18446,7PB", 18446700000000000000u},
      {"99999,9EB", UINT64_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(size_text_value(c.text), c.value) << c.text;
}

TEST(GroupNumber, CommasBeforeTheLastThreeThenTheLastSeven) {
  // The seven characters of the second step include the comma just inserted: "1234567890" becomes
  // "1234567,890", then "1234,567,890". There is no third step, so the leading group can grow past
  // three digits.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"0", "0"},
               {"999", "999"},
               {"1234", "1,234"},
               {"12345", "12,345"},
               {"123456", "123,456"},
               {"1234567", "1,234,567"},
               {"123456789", "123,456,789"},
               {"1234567890", "1234,567,890"}};
  for (const Case& c : cases) {
    std::string s = c.in;
    group_number(s);
    EXPECT_EQ(s, c.out);
  }
}

TEST(DateText, MonthDayAndTwoDigitYear) {
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0, so 94 and 2 mean March 1994; a tm_year of 100 is
  // 2000 and prints as 00.
  t.tm_year = 94;
  t.tm_mon = 2;
  t.tm_mday = 7;
  EXPECT_EQ(date_text(t), "03-07-94");
  t.tm_year = 100;
  t.tm_mon = 0;
  t.tm_mday = 1;
  EXPECT_EQ(date_text(t), "01-01-00");
}

TEST(WrapDescription, BreaksAtTheLastBlankThatKeepsAPieceShort) {
  // A break in place of a blank keeps the text's length; an inserted mark makes it one longer.
  // Positions are counted afresh from the character after each mark, which is why the 44 b's below
  // still end at a blank that can be used.
  struct Case {
    std::string in, out;
  } cases[] = {
      // The last blank among positions 1..44.
      {"The quick brown fox jumps over the lazy dog and keeps running far away\n",
       "The quick brown fox jumps over the lazy dog" + M + "and keeps running far away\n"},
      // No blank: the mark goes in before the 45th character; none is lost.
      {std::string(50, 'X') + "\n", std::string(44, 'X') + M + "XXXXXX\n"},
      {std::string(100, 'X') + "\n",
       std::string(44, 'X') + M + std::string(44, 'X') + M + std::string(12, 'X') + "\n"},
      // Position 0 is never looked at.
      {" " + std::string(59, 'Y') + "\n",
       " " + std::string(43, 'Y') + M + std::string(16, 'Y') + "\n"},
      // 45 characters with the newline: nothing to do.
      {std::string(20, 'a') + " " + std::string(23, 'b') + "\n",
       std::string(20, 'a') + " " + std::string(23, 'b') + "\n"},
      // After a break, a piece of exactly 44 characters up to the next blank.
      {std::string(10, 'a') + " " + std::string(44, 'b') + " " + std::string(10, 'c') + "\n",
       std::string(10, 'a') + M + std::string(44, 'b') + M + std::string(10, 'c') + "\n"},
      // Several pieces.
      {std::string(40, 'a') + " " + std::string(40, 'b') + " " + std::string(40, 'c') + "\n",
       std::string(40, 'a') + M + std::string(40, 'b') + M + std::string(40, 'c') + "\n"},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    wrap_description(s);
    EXPECT_EQ(s, c.out);
  }
  // From a column: the text before it stays.
  std::string line = std::string(33, '.') + std::string(50, 'X') + "\n";
  // Positions count from column 33, so the mark lands at index 33 + 44 = 77.
  wrap_description(line, DESCRIPTION_COLUMN);
  EXPECT_EQ(line, std::string(33, '.') + std::string(44, 'X') + M + "XXXXXX\n");
}

// OFFLINE is right-justified: it starts at 12 + 9 - 7 = 14, so such a line needs at least 21
// characters.
TEST(EntryLineTest, CommaInColumn17OrOfflineInColumns14To20) {
  EXPECT_TRUE(is_entry_line(std::string(17, 'x') + ",y"));      // 19 characters
  EXPECT_FALSE(is_entry_line(std::string(17, 'x') + ","));      // only 18
  EXPECT_FALSE(is_entry_line(std::string(16, 'x') + ",yyyy"));  // comma in column 16
  EXPECT_TRUE(is_entry_line("GONE.ZIP      OffLine  x"));
  EXPECT_TRUE(is_entry_line("GONE.ZIP      OFFLINE"));
  EXPECT_FALSE(is_entry_line("GONE.ZIP      OFFLIN"));
  // Long enough at 21 characters, but the word starts in column 13; the column is fixed and not
  // searched for.
  EXPECT_FALSE(is_entry_line("GONE.ZIP     OFFLINE "));
}

}  // namespace
}  // namespace koram
