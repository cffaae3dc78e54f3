/*
 * Checks that an entry's lines keep their text and boundaries when they are added, replaced, cut
 * off or copied, and that a field goes into the first line only when it fits before the newline.
 * Some tests build an entry from literal lines; the others read a whole list, so that the records
 * start out in the list's blocks. Line views point into the record, so a text needed after a
 * change is copied into a string first.
 */
#include "file_list/entry_lines.h"

#include "file_list/file_list.h"
#include "file_list/list_reader.h"
#include "file_list/save.h"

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
using test::fixture;

const std::string M(1, LINE_BREAK_MARK);

// --------------------------------------------------------------- entry lines

TEST(EntryLines, LinesBackToBack) {
  file_entry e("FIRST\n");
  e.lines.push_back(M + "two\n");
  e.lines.push_back(M + "three");
  EXPECT_EQ(e.last_line(), 2);
  EXPECT_EQ(e.lines[0], "FIRST\n");
  EXPECT_EQ(e.lines[1], M + "two\n");
  EXPECT_EQ(e.lines[2], M + "three");
  // A line that was last without a newline gets one when a line follows.
  e.lines.push_back(M + "four\n");
  EXPECT_EQ(e.lines[2], M + "three\n");
  // Handed in without a newline although lines follow it, so set() has to supply one to keep the
  // lines apart.
  e.lines.set(1, M + "TWO");
  EXPECT_EQ(e.lines.text(), "FIRST\n" + M + "TWO\n" + M + "three\n" + M + "four\n");
  e.lines.truncate(2);
  EXPECT_EQ(e.lines.text(), "FIRST\n" + M + "TWO\n");
  e.lines.set(1, "");
  EXPECT_EQ(e.lines.text(), "FIRST\n\n");
  // With no lines left size() is 0, and last_line() gives 0 - 1 = -1.
  e.lines.truncate(0);
  EXPECT_EQ(e.last_line(), -1);
}

TEST(EntryLines, FieldsAreNeverWrittenPastTheFirstLinesEnd) {
  file_entry e(first_line("A.ZIP", "0,005", "01-02-94", "desc") + "\n");
  e.lines.push_back(M + "more\n");
  EXPECT_TRUE(write_column(e, DATE_COLUMN, "12-31-99"));
  EXPECT_EQ(column_text(e.lines[0], DATE_COLUMN, DATE_TEXT_WIDTH), "12-31-99");
  EXPECT_EQ(e.lines[1], M + "more\n");

  // A first line that ends inside the size column, or before the date column.
  file_entry short_line("SHORT.ZIP      1\n");
  short_line.lines.push_back(M + "more\n");
  // A view kept from text() would show any stray write as well, and the comparison below could not
  // fail.
  const std::string before(short_line.lines.text());
  EXPECT_EQ(entry_size(short_line), 1);
  // The newline is at column 16. Nine characters from column 12 would run to column 20, over the
  // line that follows in the record.
  EXPECT_FALSE(write_column(short_line, SIZE_COLUMN, "    1,234"));
  EXPECT_FALSE(write_column(short_line, DATE_COLUMN, "12-31-99"));
  EXPECT_EQ(short_line.lines.text(), before);
  // A field that ends right before the newline fits.
  EXPECT_TRUE(write_column(short_line, SIZE_COLUMN, "   2"));
  // Four characters from column 12 end at column 15, just ahead of the newline at 16.
  EXPECT_EQ(short_line.lines[0], "SHORT.ZIP      2\n");
  EXPECT_EQ(column_text(short_line.lines[0], DATE_COLUMN, DATE_TEXT_WIDTH), "");
}

TEST(EntryLines, CopiesOwnTheirLinesAndOutliveTheListTheyCameFrom) {
  FileList list;
  ASSERT_TRUE(read_file_list(fixture("no_header.bbs"), list).ok);
  ASSERT_EQ(list.last_entry(), 1);
  const std::string first(list.entries[0].lines.text());
  const std::string second(list.entries[1].lines.text());
  const file_entry one = list.entries[0];
  FileList copy = list;
  // A change to a copy is the copy's alone.
  ASSERT_TRUE(write_column(copy.entries[1], DATE_COLUMN, "01-01-01"));
  EXPECT_EQ(list.entries[1].lines.text(), second);
  // Releases the blocks the entries were read into; a copy that still pointed there would now read
  // freed memory.
  list.clear();
  EXPECT_EQ(one.lines.text(), first);
  EXPECT_EQ(copy.entries[0].lines.text(), first);
  EXPECT_EQ(copy.entries[1].lines[1], second.substr(second.find('\n') + 1));
  EXPECT_EQ(column_text(copy.entries[1].lines[0], DATE_COLUMN, DATE_TEXT_WIDTH), "01-01-01");
}

TEST(EntryLines, AnEntryOfMoreThan64KBKeepsEveryLine) {
  // Its record holds wider fields than a short entry's.
  std::string first = first_line("BIG.ZIP", "0,001", "01-01-95", "Long") + "\n";
  std::string text = first;
  // Each line takes 1 + 248 + 1 = 250 bytes, so 300 of them make 75000, past the 65536 where the
  // fields widen.
  for (int i = 0; i < 300; ++i)
    text += M + std::string(248, static_cast<char>('a' + i % 26)) + "\n";
  ASSERT_GT(text.size(), 65536u);
  FileList list;
  ASSERT_TRUE(read_file_list(to_dos_text(text) + "\x1a", list).ok);
  ASSERT_EQ(list.last_entry(), 0);
  EntryLines& lines = list.entries[0].lines;
  EXPECT_EQ(lines.size(), 301u);
  EXPECT_EQ(lines[0], first);
  // The last line was made with i = 299, and 299 % 26 = 13 gives 'n'.
  EXPECT_EQ(lines[300], M + std::string(248, 'n') + "\n");
  EXPECT_EQ(lines.text(), text);
  EXPECT_EQ(file_list_bytes(list), to_dos_text(text) + "\x1a");
  // Shorter than 64 KB again, then longer.
  lines.truncate(2);
  EXPECT_EQ(lines.text(), first + M + std::string(248, 'a') + "\n");
  lines.set(1, M + std::string(70000, 'z'));
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].size(), 70001u);
  EXPECT_EQ(lines[0], first);
  // Its last line, without a newline, goes out as it is.
  EXPECT_EQ(file_list_bytes(list), to_dos_text(first) + M + std::string(70000, 'z') + "\x1a");
}

}  // namespace
}  // namespace koram
