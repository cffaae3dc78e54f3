/*
 * Checks a text file list from the columns of one entry line up to loading it from disk. The first
 * tests cover the size, date and description texts, then the storage that keeps an entry's lines.
 * The ReadFileList tests feed byte strings or fixtures to read_file_list() and compare header,
 * entries, total and added marks, many of them through expect_list(). The LoadFileList tests go
 * through real files in a temporary current directory and look at the return value, the console or
 * stdout, and koram.err. Lines in memory end in a plain newline, while the bytes of a list end
 * lines in CR LF and the text in Ctrl-Z.
 */
#include "filelist/filelist.h"
#include "filelist/save.h"
#include "filelist/sort.h"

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
#include "platform/clock.h"
#include "platform/testing/headless.h"
#include "platform/testing/test_clock.h"
#include "platform/text_reader.h"
#include "tests/filelist/filelist_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace koram {
namespace {

using test::first_line;
using test::fixture;
using test_support::TempCwd;

// A one-character string and not a char, so that M + "two\n" joins text; a char plus a literal
// would be pointer arithmetic.
const std::string M(1, LINE_BREAK_MARK);

// ------------------------------------------------------------------ text forms

TEST(SizeText, EachRangeKeepsNineColumnsAndTheCommaInColumn17) {
  // The comma stands at index 5 of the nine characters; the size column begins at column 12, so it
  // lands in column 17. From 10,000,000 on the first comma gives way to a digit: 12345678 is
  // "12345,678". Above 99,999,999 the value is rounded to tenths of a unit: 123456789 is
  // 123.456789 million, hence "123,5MB". 99999950000 would round to 100000,0MB, one digit too
  // wide, so it moves on to "100,0GB".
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
    ASSERT_EQ(text.size(), SIZE_TEXT_WIDTH);
    // Put into a first line, it is an entry line.
    EXPECT_TRUE(is_entry_line(first_line("A.ZIP", text, "01-01-94", "x") + "\n")) << c.size;
  }
}

// Reading back is not exact for sizes with a unit: 123456789 is written as "123,5MB" and that
// reads as 123500000. Code that needs the exact size can't take it from the column.
TEST(SizeText, ReadsBackAsANumber) {
  // Blanks, commas and the newline add nothing, so ",,7," is 7, and a text without digits is 0.
  // With a unit the digit behind the comma counts tenths: "18446,7PB" is 18446.7 times 10^15.
  // "99999,9EB" is about 10^23, more than 64 bits hold, and gives the largest value instead of
  // wrapping round.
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

// The grouping stops after two commas, so a ten-digit number keeps four digits in front:
// 1234567890 becomes "1234,567,890". The string is changed in place.
TEST(GroupNumber, CommasBeforeTheLastThreeThenTheLastSeven) {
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
  // tm_year counts from 1900 and tm_mon from 0, so 94 and 2 mean March 1994. Year 100 is 2000 and
  // must come out as "00", not as three digits, or the date would outgrow its eight columns.
  t.tm_year = 94;
  t.tm_mon = 2;
  t.tm_mday = 7;
  EXPECT_EQ(date_text(t), "03-07-94");
  t.tm_year = 100;
  t.tm_mon = 0;
  t.tm_mday = 1;
  EXPECT_EQ(date_text(t), "01-01-00");
}

// A blank chosen for a break is replaced by the mark, so the length stays the same; where no blank
// is found the mark is inserted and the text grows by one. 50 X become 44 X, the mark and 6 X.
TEST(WrapDescription, BreaksAtTheLastBlankThatKeepsAPieceShort) {
  // Positions count anew from the start of each piece. With 10 a, a blank, 44 b, a blank and 10 c,
  // the first break is at position 10; the next piece starts at 11, so the blank at 55 is its
  // position 44, just inside the range. In the first case the blank behind "dog" is position 43.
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
  // Counting starts at the given column: with 33 characters in front the mark lands at index 77,
  // where a count from the line's start would have put it at 44, inside the 50 X.
  wrap_description(line, DESCRIPTION_COLUMN);
  EXPECT_EQ(line, std::string(33, '.') + std::string(44, 'X') + M + "XXXXXX\n");
}

// ------------------------------------------------------------- reading lines

std::vector<std::string> all_lines(std::string_view bytes, std::size_t max = 299) {
  // pos carries the place in the bytes from one call to the next, and the call returns false once
  // nothing is left, which ends the loop. A last line without a newline is still handed out.
  std::vector<std::string> out;
  std::size_t pos = 0;
  std::string line;
  while (read_text_line(bytes, pos, max, line)) out.push_back(line);
  return out;
}

TEST(ReadTextLine, ReadsAsDosTextMode) {
  using V = std::vector<std::string>;
  // The carriage return of a CR LF pair is dropped, so a line ends in a plain newline whichever of
  // the two endings the bytes have.
  EXPECT_EQ(all_lines("a\r\nb\r\n"), (V{"a\n", "b\n"}));
  EXPECT_EQ(all_lines("a\nb"), (V{"a\n", "b"}));
  // A lone carriage return is an ordinary character; CR CR LF is CR and newline.
  EXPECT_EQ(all_lines("\rx\r\r\ny\r"), (V{"\rx\r\n", "y\r"}));
  // A Ctrl-Z ends the text.
  EXPECT_EQ(all_lines("a\r\nb\x1a"
                      "c\r\n"),
            (V{"a\n", "b"}));
  // The literal is split because a hex escape takes in every hex digit that follows: "\x1aabc"
  // would be one escape, not Ctrl-Z and three letters. A Ctrl-Z at the very start leaves no line,
  // not an empty one.
  EXPECT_EQ(all_lines("\x1a"
                      "abc"),
            V{});
  // At most max characters at a time; CR LF counts as one.
  EXPECT_EQ(all_lines("abcdef\r\n", 3), (V{"abc", "def", "\n"}));
  // "ab" and its CR LF make three characters, not four, so the line fits max exactly and is not
  // cut in front of its newline.
  EXPECT_EQ(all_lines("ab\r\ncd", 3), (V{"ab\n", "cd"}));
  // NUL bytes are kept.
  EXPECT_EQ(all_lines(std::string_view("a\0b\r\n", 5)), (V{std::string("a\0b\n", 4)}));
}

// Columns count from 0. A comma in column 17 needs at least one character behind it, while OFFLINE
// may end the line; it must start exactly at column 14, in any mix of cases.
TEST(EntryLineTest, CommaInColumn17OrOfflineInColumns14To20) {
  EXPECT_TRUE(is_entry_line(std::string(17, 'x') + ",y"));      // 19 characters
  EXPECT_FALSE(is_entry_line(std::string(17, 'x') + ","));      // only 18
  EXPECT_FALSE(is_entry_line(std::string(16, 'x') + ",yyyy"));  // comma in column 16
  EXPECT_TRUE(is_entry_line("GONE.ZIP      OffLine  x"));
  EXPECT_TRUE(is_entry_line("GONE.ZIP      OFFLINE"));
  EXPECT_FALSE(is_entry_line("GONE.ZIP      OFFLIN"));
  EXPECT_FALSE(is_entry_line("GONE.ZIP     OFFLINE "));
}

// --------------------------------------------------------------- entry lines

TEST(EntryLines, LinesBackToBack) {
  file_entry e("FIRST\n");
  e.lines.push_back(M + "two\n");
  e.lines.push_back(M + "three");
  // last_line() is the index of the last line, not a count: 2 for three lines, and -1 once
  // truncate(0) has removed them.
  EXPECT_EQ(e.last_line(), 2);
  EXPECT_EQ(e.lines[0], "FIRST\n");
  EXPECT_EQ(e.lines[1], M + "two\n");
  EXPECT_EQ(e.lines[2], M + "three");
  // A line that was last without a newline gets one when a line follows.
  e.lines.push_back(M + "four\n");
  // Without the added newline, "three" and the next line would run together, since text() is just
  // the lines one after the other.
  EXPECT_EQ(e.lines[2], M + "three\n");
  // A line set in the middle without a newline gets one too, for the same reason.
  e.lines.set(1, M + "TWO");
  EXPECT_EQ(e.lines.text(), "FIRST\n" + M + "TWO\n" + M + "three\n" + M + "four\n");
  e.lines.truncate(2);
  EXPECT_EQ(e.lines.text(), "FIRST\n" + M + "TWO\n");
  // An empty text turns into a lone newline, even on the last line. The line therefore still
  // exists and the entry keeps two lines; taking a line away needs truncate().
  e.lines.set(1, "");
  EXPECT_EQ(e.lines.text(), "FIRST\n\n");
  e.lines.truncate(0);
  EXPECT_EQ(e.last_line(), -1);
}

// write_column() changes a field in place and returns false, leaving the text untouched, when the
// field does not fit in front of the first line's newline. The second line is there to show an
// overrun, as the lines lie back to back.
TEST(EntryLines, FieldsAreNeverWrittenPastTheFirstLinesEnd) {
  file_entry e(first_line("A.ZIP", "0,005", "01-02-94", "desc") + "\n");
  e.lines.push_back(M + "more\n");
  EXPECT_TRUE(write_column(e, DATE_COLUMN, "12-31-99"));
  EXPECT_EQ(column_text(e.lines[0], DATE_COLUMN, DATE_TEXT_WIDTH), "12-31-99");
  EXPECT_EQ(e.lines[1], M + "more\n");

  // A first line that ends inside the size column, or before the date column.
  file_entry short_line("SHORT.ZIP      1\n");
  short_line.lines.push_back(M + "more\n");
  const std::string before(short_line.lines.text());
  EXPECT_EQ(entry_size(short_line), 1);
  EXPECT_FALSE(write_column(short_line, SIZE_COLUMN, "    1,234"));
  EXPECT_FALSE(write_column(short_line, DATE_COLUMN, "12-31-99"));
  EXPECT_EQ(short_line.lines.text(), before);
  // A field that ends right before the newline fits.
  EXPECT_TRUE(write_column(short_line, SIZE_COLUMN, "   2"));
  EXPECT_EQ(short_line.lines[0], "SHORT.ZIP      2\n");
  // Reading a column beyond the line's end gives an empty text.
  EXPECT_EQ(column_text(short_line.lines[0], DATE_COLUMN, DATE_TEXT_WIDTH), "");
}

TEST(EntryLines, CopiesOwnTheirLinesAndOutliveTheListTheyCameFrom) {
  FileList list;
  ASSERT_TRUE(read_file_list(fixture("no_header.bbs"), list).ok);
  ASSERT_EQ(list.last_entry(), 1);
  // The texts are taken into strings of their own before the list is cleared, so the comparisons
  // below do not depend on the list's memory.
  const std::string first(list.entries[0].lines.text());
  const std::string second(list.entries[1].lines.text());
  // One entry is copied alone and the list as a whole, because both kinds of copy must stay valid
  // after clear().
  const file_entry one = list.entries[0];
  FileList copy = list;
  // A change to a copy is the copy's alone.
  ASSERT_TRUE(write_column(copy.entries[1], DATE_COLUMN, "01-01-01"));
  EXPECT_EQ(list.entries[1].lines.text(), second);
  list.clear();
  EXPECT_EQ(one.lines.text(), first);
  EXPECT_EQ(copy.entries[0].lines.text(), first);
  // Everything behind the first newline of the second entry is its continuation line; the date
  // written into the copy's first line must not have moved or changed it.
  EXPECT_EQ(copy.entries[1].lines[1], second.substr(second.find('\n') + 1));
  EXPECT_EQ(column_text(copy.entries[1].lines[0], DATE_COLUMN, DATE_TEXT_WIDTH), "01-01-01");
}

TEST(EntryLines, AnEntryOfMoreThan64KBKeepsEveryLine) {
  // Its record holds wider fields than a short entry's.
  std::string first = first_line("BIG.ZIP", "0,001", "01-01-95", "Long") + "\n";
  std::string text = first;
  // Each line is the mark, 248 letters and a newline, 250 bytes, so 300 of them make 75,000 bytes.
  // The last has i = 299, and 299 % 26 is 13, the letter 'n' that lines[300] is compared with
  // below.
  for (int i = 0; i < 300; ++i)
    text += M + std::string(248, static_cast<char>('a' + i % 26)) + "\n";
  ASSERT_GT(text.size(), 65536u);
  FileList list;
  ASSERT_TRUE(read_file_list(to_dos_text(text) + "\x1a", list).ok);
  ASSERT_EQ(list.last_entry(), 0);
  EntryLines& lines = list.entries[0].lines;
  EXPECT_EQ(lines.size(), 301u);
  EXPECT_EQ(lines[0], first);
  EXPECT_EQ(lines[300], M + std::string(248, 'n') + "\n");
  EXPECT_EQ(lines.text(), text);
  EXPECT_EQ(file_list_bytes(list), to_dos_text(text) + "\x1a");
  // Shorter than 64 KB again, then longer.
  lines.truncate(2);
  EXPECT_EQ(lines.text(), first + M + std::string(248, 'a') + "\n");
  // The last line is set without a newline and stays so: 70,000 letters and the mark are 70,001
  // characters, with nothing added.
  lines.set(1, M + std::string(70000, 'z'));
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].size(), 70001u);
  EXPECT_EQ(lines[0], first);
  // Its last line, without a newline, goes out as it is.
  EXPECT_EQ(file_list_bytes(list), to_dos_text(first) + M + std::string(70000, 'z') + "\x1a");
}

// --------------------------------------------------------------- list bytes

struct Expected {
  // What a read should give, with the lines as held in memory: plain newlines, and none behind a
  // last line that had none in the file.
  std::vector<std::string> header;
  std::vector<std::string> entries;  // each entry's lines back to back
  // The total as plain digits without commas, the form total_bytes_text has.
  std::string total;
  // True when the read itself broke at least one long line, not when the file already had marks in
  // it.
  bool marks_added;
};

// Compares a whole read with what is wanted. A failed ASSERT leaves only this helper, so the
// calling test runs on behind it.
void expect_list(const FileList& list, const list_read_result& r, const Expected& want) {
  ASSERT_TRUE(r.ok) << r.first;
  EXPECT_EQ(list.header.lines, want.header);
  std::vector<std::string> got;
  for (const file_entry& e : list.entries) got.emplace_back(e.lines.text());
  EXPECT_EQ(got, want.entries);
  // last_entry() is an index, so a list without entries gives -1; the cast to int comes before the
  // subtraction because an unsigned 0 - 1 would wrap.
  EXPECT_EQ(list.last_entry(), static_cast<int>(want.entries.size()) - 1);
  EXPECT_EQ(list.total_bytes_text, want.total);
  EXPECT_EQ(r.marks_added, want.marks_added);
}

TEST(ReadFileList, HeaderOnly) {
  FileList list;
  list_read_result r = read_file_list(fixture("header_only.bbs"), list);
  expect_list(list, r, {{"  Our files\n", "\n", "Last line without newline"}, {}, "0", false});
}

TEST(ReadFileList, NoHeaderStartsWithAnEntry) {
  FileList list;
  list_read_result r = read_file_list(fixture("no_header.bbs"), list);
  // The total adds both entries: 1,234 + 1,234,567 = 1,235,801. The line that begins with a mark
  // joins the second entry instead of starting a third.
  expect_list(list, r,
              {{},
               {first_line("FOO.ZIP", "1,234", "03-07-94", "First file") + "\n",
                first_line("BAR.ARJ", "1,234,567", "12-31-99", "Second file") + "\n" + M +
                    "More about it\n"},
               "1235801",
               false});
  EXPECT_EQ(list.entries[1].last_line(), 1);
}

TEST(ReadFileList, ALoneCarriageReturnAddsAnEmptyHeaderLine) {
  FileList list;
  list_read_result r = read_file_list(fixture("lone_cr.bbs"), list);
  // The rest of the second line is the first entry line.
  expect_list(list, r,
              {{"\n", "Title\n", "\n"},
               {first_line("FOO.ZIP", "0,005", "01-01-00", "Tiny") + "\n"},
               "5",
               false});
}

TEST(ReadFileList, EachLeadingLoneCarriageReturnIsAnEmptyHeaderLine) {
  // So that the list, written back, reads as the same list again.
  FileList list;
  // Under the text-mode rules this is one line with two ordinary carriage returns in front. In the
  // header each of them is split off as a line of its own, so three header lines come out.
  list_read_result r = read_file_list("\r\rTitle\r\n", list);
  expect_list(list, r, {{"\n", "\n", "Title\n"}, {}, "0", false});
}

TEST(ReadFileList, AHeaderLineWithACommaInColumn17IsTheFirstEntry) {
  FileList list;
  list_read_result r = read_file_list(fixture("header_comma.bbs"), list);
  // In "Uploads this week," the comma happens to be character 17, which is enough to end the
  // header. Its size column reads " week,  s" and counts as 0, so the total is just the 45 of
  // A.ZIP.
  expect_list(list, r,
              {{"=== Area files ===\n"},
               {"Uploads this week,  see below\n",
                first_line("A.ZIP", "0,045", "02-02-95", "Archive") + "\n"},
               "45",
               false});
}

TEST(ReadFileList, OfflineInAnyCaseEndsTheHeader) {
  FileList list;
  list_read_result r = read_file_list(fixture("offline.bbs"), list);
  // OFFLINE stands where the digits of a size would be, so both entries add 0 to the total.
  expect_list(list, r,
              {{"Header\n"},
               {"GONE.ZIP      offline  01-02-94  Lost file\n",
                first_line("OLD.ZIP", "  OFFLINE", "05-06-93", "Older") + "\n"},
               "0",
               false});
}

TEST(ReadFileList, AwkwardEntryLines) {
  FileList list;
  list_read_result r = read_file_list(fixture("awkward.bbs"), list);
  // The sizes 100 to 600 add up to 2100, and the blank line counts as an entry of size 0, which
  // makes seven entries. marks_added is true because of TWO.ZIP and FIVE.ZIP, the two lines that
  // had to be broken.
  expect_list(
      list, r,
      {{"Awkward lines\n"},
       {
           // A 300-character continuation line: kept whole.
           first_line("ONE.ZIP", "0,100", "01-01-95", "First") + "\n" + M + std::string(298, 'a') +
               "Z\n",
           // Long and without a mark: broken into pieces.
           first_line(
               "TWO.ZIP", "0,200", "02-01-95",
               "The quick brown fox jumps over the lazy dog" + M + "and keeps running far away") +
               "\n",
           // Long with a mark: left alone.
           first_line("THREE.ZIP", "0,300", "03-01-95",
                      "Marked" + M + " description that is long enough to pass the wrap length") +
               "\n",
           // Marks in front of the newline are dropped, but a continuation
           // line of only the mark keeps it and stays with its entry.
           first_line("FOUR.ZIP", "0,400", "04-01-95", "Ends in a mark") + "\n" + M +
               "Continued\n" + M + "\n",
           // A blank line: an entry.
           "\n",
           first_line("FIVE.ZIP", "0,500", "05-01-95", std::string(44, 'X') + M + "XXXXXX") + "\n",
           first_line("SIX.ZIP", "0,600", "06-01-95", "Last") + "\n",
       },
       "2100",
       true});
}

TEST(ReadFileList, EntriesBehindTheEndMarkAreKeptAndAContinuationOfOnlyTheMarkStays) {
  const std::string a = first_line("A.ZIP", "0,001", "01-01-95", "First");
  const std::string b = first_line("B.ZIP", "0,002", "02-02-95", "Upload");
  // The same name in lower case, with another size and date: only the name decides, regardless of
  // case, whether an entry is known already.
  const std::string a_again = first_line("a.zip", "0,009", "03-03-95", "Known already");
  // Pairs below hold the reason first and then the text of the line left out, without its line
  // ending.
  const std::string Z(1, CTRL_Z);
  using Left = std::vector<std::pair<std::string, std::string>>;
  const std::string junk = "Not an entry behind the end-of-file mark; left out: ";
  const std::string known = "Already in the list; not added again: ";
  // A line behind the Ctrl-Z is kept if it is an entry line with a new name, or a continuation of
  // such an entry. The continuation of a known name goes with it and is not reported by itself, a
  // blank line is not reported either, but a continuation behind that blank line is reported as
  // junk. Names kept from behind the mark count as known too, so a second copy of the same upload
  // is left out.
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> entries;
    Left left_out;
  } cases[] = {
      {"a mark-only line between continuation lines",
       a + "\r\n" + M + "one\r\n" + M + "\r\n" + M + "two\r\n" + Z,
       {a + "\n" + M + "one\n" + M + "\n" + M + "two\n"},
       {}},
      {"an upload behind the Ctrl-Z with its continuation line",
       a + "\r\n" + Z + b + "\r\n" + M + "more\r\n",
       {a + "\n", b + "\n" + M + "more\n"},
       {}},
      {"Ctrl-Z and NUL padding",
       a + "\r\n" + std::string(127, CTRL_Z) + std::string(3, '\0') + b,
       {a + "\n", b + "\n"},
       {}},
      {"junk behind the Ctrl-Z, and a continuation after a blank line",
       a + "\r\n" + Z + "Garbage\r\n" + b + "\r\n\r\n" + M + "orphan\r\n",
       {a + "\n", b + "\n"},
       {{junk, "Garbage"}, {junk, M + "orphan"}}},
      {"a name the list holds, with its continuation line",
       a + "\r\n" + Z + a_again + "\r\n" + M + "its line\r\n" + b + "\r\n",
       {a + "\n", b + "\n"},
       {{known, a_again}}},
      {"the same upload twice behind the Ctrl-Z",
       a + "\r\n" + Z + b + "\r\n" + b + "\r\n",
       {a + "\n", b + "\n"},
       {{known, b}}},
      {"a list of a header alone, the upload behind",
       "Header\r\n" + Z + b + "\r\n",
       {b + "\n"},
       {}},
  };
  for (const Case& c : cases) {
    FileList list;
    const list_read_result r = read_file_list(c.bytes, list);
    ASSERT_TRUE(r.ok) << c.what;
    std::vector<std::string> got;
    for (const file_entry& e : list.entries) got.emplace_back(e.lines.text());
    EXPECT_EQ(got, c.entries) << c.what;
    EXPECT_EQ(r.left_out, c.left_out) << c.what;
    // Written with one Ctrl-Z at the end, and read again the same.
    const std::string written = file_list_bytes(list);
    // Even the case with 127 Ctrl-Z characters has to come back with one: entries found behind the
    // mark are written in front of it, where the next read finds them as ordinary entries.
    EXPECT_EQ(std::count(written.begin(), written.end(), CTRL_Z), 1) << c.what;
    EXPECT_TRUE(written.ends_with(Z)) << c.what;
    FileList again;
    ASSERT_TRUE(read_file_list(written, again).ok) << c.what;
    EXPECT_EQ(file_list_bytes(again), written) << c.what;
  }
  // Sorted, a mark-only line stays with its entry.
  FileList list;
  // cases[0].bytes ends in Ctrl-Z, so b arrives as an upload behind the mark. Dated 02-02-95
  // against 01-01-95, it comes first in descending order, and the three continuation lines of a
  // have to move along with it.
  ASSERT_TRUE(read_file_list(cases[0].bytes + b + "\r\n", list).ok);
  sort_entries(list, SortOrder::descending_date);
  EXPECT_EQ(file_list_bytes(list),
            b + "\r\n" + a + "\r\n" + M + "one\r\n" + M + "\r\n" + M + "two\r\n" + Z);
}

TEST(ReadFileList, MarksBeforeTheNewlineGoBeforeALongLineIsLookedAt) {
  // Without its final mark this line is long and has no mark: it is broken
  // now, not at the next load of the list written back.
  std::string desc = std::string(40, 'a') + " " + std::string(10, 'b');
  std::string line = first_line("A.ZIP", "0,001", "01-01-95", desc);
  FileList list;
  list_read_result r = read_file_list(line + M + M + "\r\n" + M + "x" + M + M + "\r\n", list);
  std::string broken =
      first_line("A.ZIP", "0,001", "01-01-95", std::string(40, 'a') + M + std::string(10, 'b'));
  // On the continuation line only the marks in front of the newline go; the one it begins with
  // stays, or it would no longer be a continuation.
  expect_list(list, r, {{}, {broken + "\n" + M + "x\n"}, "1", true});
}

TEST(ReadFileList, AFirstLineOf78CharactersIsTheShortestThatIsBroken) {
  // 77 characters and the newline: left as it is, and no marks are added.
  const std::string desc44 = std::string(20, 'a') + " " + std::string(23, 'b');
  const std::string line77 = first_line("A.ZIP", "0,001", "01-01-95", desc44);
  ASSERT_EQ(line77.size(), 77u);
  FileList list;
  list_read_result r = read_file_list(line77 + "\r\n", list);
  expect_list(list, r, {{}, {line77 + "\n"}, "1", false});
  // 78 characters and the newline: broken at its blank.
  const std::string line78 = first_line("A.ZIP", "0,001", "01-01-95", desc44 + "b");
  ASSERT_EQ(line78.size(), 78u);
  // The same list object is read into again, and the result holds only the new entry: a read
  // replaces what the list held.
  r = read_file_list(line78 + "\r\n", list);
  // The blank at position 20 of the description becomes the mark, so the broken line is still 78
  // characters long.
  const std::string broken =
      first_line("A.ZIP", "0,001", "01-01-95", std::string(20, 'a') + M + std::string(24, 'b'));
  expect_list(list, r, {{}, {broken + "\n"}, "1", true});
}

TEST(ReadFileList, ALineOfAnyLengthIsKeptWhole) {
  FileList list;
  list_read_result r = read_file_list("Header\r\n" + std::string(257, 'h'), list);
  expect_list(list, r, {{"Header\n", std::string(257, 'h')}, {}, "0", false});
  // A 512-character description with a mark in it is left as it stands; one
  // without marks is broken into pieces, every character kept.
  const std::string marked = "Part one" + M + std::string(503, 'd');
  const std::string unmarked = std::string(40, 'w') + " " + std::string(471, 'u');
  const std::string tail = M + std::string(600, 'c');
  r = read_file_list(first_line("A.ZIP", "0,001", "01-01-95", marked) + "\r\n" + tail + "\r\n",
                     list);
  expect_list(
      list, r,
      {{}, {first_line("A.ZIP", "0,001", "01-01-95", marked) + "\n" + tail + "\n"}, "1", false});
  r = read_file_list(first_line("B.ZIP", "0,002", "01-01-95", unmarked) + "\r\n", list);
  ASSERT_EQ(list.entries.size(), 1u);
  std::string read(list.entries[0].lines[0]);
  EXPECT_TRUE(r.marks_added);
  // With the marks taken out, the text must match apart from the blank that the first mark
  // replaced. The 471 u without a blank get inserted marks, one after every 44: ten of them, with
  // 31 characters left over.
  std::erase(read, LINE_BREAK_MARK);
  EXPECT_EQ(read,
            first_line("B.ZIP", "0,002", "01-01-95", std::string(40, 'w') + std::string(471, 'u')) +
                "\n");
}

TEST(ReadFileList, MarkBeforeTheEndOfAFileWithoutNewlineKeepsTheLastCharacter) {
  FileList list;
  std::string first = first_line("A.ZIP", "0,001", "01-01-95", "desc");
  // The second line has a mark next to its last character, but that character is 'c' and no
  // newline, so the mark is part of the text and both stay.
  list_read_result r = read_file_list(first + "\r\n" + M + "ab" + M + "c", list);
  expect_list(list, r, {{}, {first + "\n" + M + "ab" + M + "c"}, "1", false});
}

TEST(ReadFileList, AFirstEntryLineThatBeginsWithAMarkStartsTheFirstEntry) {
  FileList list;
  // The mark and 16 x put the comma in column 17. While no entry has begun, that test wins over
  // the leading mark, which otherwise means a continuation. The size column reads "xxxxx,123" and
  // counts as 0.
  std::string line = M + std::string(16, 'x') + ",1234";
  list_read_result r = read_file_list("Header\r\n" + line + "\r\n" + M + "more\r\n", list);
  expect_list(list, r, {{"Header\n"}, {line + "\n" + M + "more\n"}, "0", false});
}

TEST(ReadFileList, HeaderLimits) {
  // 79 lines are kept; the 80th refuses the header.
  std::string lines79;
  // "h" and its newline take 3 bytes in the block, 237 for 79 lines, so here the number of lines
  // is the limit that is reached.
  for (int i = 0; i < 79; ++i) lines79 += "h\r\n";
  FileList list;
  EXPECT_TRUE(read_file_list(lines79, list).ok);
  EXPECT_EQ(list.header.last_header_line(), 78);
  list_read_result r = read_file_list(lines79 + "h\r\n", list);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.first, "Header is too big");
  EXPECT_EQ(r.second, "Must be less than 80 lines");
  // A refused header is not left half filled: the list comes back with no header lines.
  EXPECT_EQ(list.header.lines.size(), 0u);

  // Each line takes its length plus one in the block, 4900 bytes at most.
  std::string big;
  for (int i = 0; i < 68; ++i) big += std::string(69, 'b') + "\r\n";          // 68 x 71 = 4828
  EXPECT_TRUE(read_file_list(big + std::string(70, 'c') + "\r\n", list).ok);  // + 72
  EXPECT_EQ(list.header.used(), 4900u);
  // 71 letters, the newline and one more make 73, and 4828 + 73 = 4901 is one byte too many. With
  // 69 lines the line limit plays no part.
  r = read_file_list(big + std::string(71, 'c') + "\r\n", list);  // + 73
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.first, "Header is too big");
  EXPECT_EQ(r.second, "Must be less than 5000 bytes( approx 60lines )");
}

TEST(ReadFileList, ReadInBlocksGivesTheSameListAsTheWholeText) {
  // The awkward lines many times over, so the text spans several blocks and
  // CR LF pairs, long lines and marks fall on every kind of boundary; text
  // after the Ctrl-Z must stay unread.
  const std::string awkward = fixture("awkward.bbs");
  // The fixture is cut at its Ctrl-Z, since one in the middle would end the text after the first
  // round.
  const std::string body = awkward.substr(0, awkward.find(CTRL_Z));
  std::string text = "\rHeader\r\n";
  // Descriptions run from 0 to 399 characters, so lines both below and above the wrap length
  // occur. Every third added line ends in a lone carriage return, which ends no line, so the next
  // round's first line runs on from it.
  for (int i = 0; text.size() < 300000; ++i) {
    text += body;
    text += first_line("N" + std::to_string(i) + ".ZIP", "1,234", "01-01-95",
                       std::string(i % 400, 'd')) +
            (i % 3 == 0 ? "\r" : "\r\n");
  }
  // Text without a Ctrl-Z, with one and an entry-like line behind it, and cut off at an odd byte,
  // so that the end of the file falls wherever it may.
  const std::string whole_text[] = {text, text + CTRL_Z + "AFTER,THE,END\r\n",
                                    text.substr(0, 100001)};
  for (const std::string& t : whole_text) {
    FileList want;
    list_read_result wr = read_file_list(t, want);
    ASSERT_TRUE(wr.ok);
    // The file's size, when told, sizes the records' first block and (for a
    // big file) has their memory made ready on another thread: a size told
    // too small or too big changes nothing read.
    constexpr std::uint64_t BIG = std::uint64_t{40} << 20;
    // Each pair is the most bytes one call hands over and the file size told to the reader. Pieces
    // of 1 byte split each CR LF pair, and the last pair tries to give the text in one go.
    const std::pair<std::size_t, std::uint64_t> reads[] = {
        {1, 0}, {7, 0}, {301, t.size()}, {65536, t.size() / 3}, {65536, BIG}, {t.size(), 0}};
    for (const auto& [piece, file_bytes] : reads) {
      const std::size_t step = piece;  // a lambda may not capture a binding here
      std::size_t at = 0;
      // The reader's contract: fill at most size bytes and return how many; at the end of the text
      // the minimum becomes 0, which means no more data. A negative value is an error.
      BlockReader read = [&](char* buffer, std::size_t size) {
        std::size_t n = std::min({size, step, t.size() - at});
        std::memcpy(buffer, t.data() + at, n);
        at += n;
        return static_cast<long>(n);
      };
      FileList got;
      // Starts as true so that the check below proves the read sets it to false.
      bool failed = true;
      list_read_result r = read_file_list(read, got, {}, failed, file_bytes);
      EXPECT_FALSE(failed);
      ASSERT_TRUE(r.ok) << step;
      EXPECT_EQ(r.marks_added, wr.marks_added);
      EXPECT_EQ(got.header.lines, want.header.lines) << step;
      ASSERT_EQ(got.last_entry(), want.last_entry()) << step;
      for (int i = 0; i <= want.last_entry(); ++i)
        ASSERT_EQ(got.entries[i].lines.text(), want.entries[i].lines.text()) << step << " " << i;
      EXPECT_EQ(got.total_bytes_text, want.total_bytes_text);
    }
  }
}

TEST(ReadFileList, AReadErrorPartWayIsReported) {
  std::string text;
  // Each line is 34 characters and CR LF, so the text is 72,000 bytes, long enough to get past the
  // 70,000 at which the reader starts to fail.
  for (int i = 0; i < 2000; ++i) text += first_line("F.ZIP", "1,000", "01-01-95", "x") + "\r\n";
  std::size_t at = 0;
  BlockReader read = [&](char* buffer, std::size_t size) -> long {
    if (at >= 70000) return -1;
    std::size_t n = std::min(size, text.size() - at);
    std::memcpy(buffer, text.data() + at, n);
    at += n;
    return static_cast<long>(n);
  };
  FileList list;
  // Starts as false, so only the read can have set it. The caller has to look at this flag; the
  // returned result is not examined here.
  bool failed = false;
  read_file_list(read, list, {}, failed);
  EXPECT_TRUE(failed);
}

// ------------------------------------------------------------------- loading

class LoadFileList : public ::testing::Test {
 protected:
  // Each test starts from the default settings.
  void SetUp() override { default_configuration(config); }
  // TearDown runs even after a failed ASSERT, so an installed test clock does not carry over into
  // the next test; tests that installed none come through here too.
  void TearDown() override { test_clock_remove(); }

  OpenList open_list;
};

TEST_F(LoadFileList, BatchLoadPrintsItsLineAndKeepsTheList) {
  TempCwd dir;
  test_support::write_file("KOFILES.BBS", fixture("no_header.bbs"));
  ::testing::internal::CaptureStdout();
  // The file was written as KOFILES.BBS and is asked for in lower case, so the load has to find it
  // regardless of case.
  ASSERT_TRUE(load_file_list_path(open_list.list, "kofiles.bbs", true));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Loading files. One moment please...\n");
  EXPECT_EQ(open_list.list.last_entry(), 1);
  EXPECT_EQ(open_list.list.total_bytes_text, "1235801");
  open_list.list.clear();
  EXPECT_EQ(open_list.list.last_entry(), -1);
  EXPECT_TRUE(open_list.list.header.lines.empty());
}

TEST_F(LoadFileList, AMissingListInABatchRunIsLogged) {
  TempCwd dir;
  ::testing::internal::CaptureStdout();
  const area_entry one[] = {{"Area", "", "KOFILES.BBS", AREA_NORMAL}};
  // Loading by area number reports a missing list by its name without the extension, and it goes
  // to the log before the "Loading files" line would be printed: stdout stays empty.
  EXPECT_FALSE(load_file_list(open_list.list, AreaTable(one), 0, true));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  std::string log = test_support::read_file("koram.err");
  EXPECT_NE(log.find("\r\nKOFILES does not exist\r\n\r\n"), std::string::npos) << log;
}

TEST_F(LoadFileList, OtherFailuresNameThePathAndTheReason) {
  TempCwd dir;
  HeadlessConsole console;
  // Keys are queued before the call, because the load deals with its message before it returns and
  // the test can't step in.
  console->push_keys({key::ENTER});
  EXPECT_FALSE(load_file_list_path(open_list.list, "NODIR\\KOFILES.BBS", false));
  EXPECT_TRUE(test::shows(console.backend(), "NODIR\\KOFILES.BBS"))
      << test::shown_text(console.backend());
  EXPECT_TRUE(test::shows(console.backend(), "No such file or directory"));
}

TEST_F(LoadFileList, AListThatCannotBeReadIsReportedAndNotKept) {
  TempCwd dir;
  // A directory under the list's name fails to read for any user, root included, which taking away
  // permissions would not ensure.
  std::filesystem::create_directory("KOFILES.BBS");
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(load_file_list_path(open_list.list, "KOFILES.BBS", true));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(open_list.list.last_entry(), -1);
  std::string log = test_support::read_file("koram.err");
  EXPECT_NE(log.find("\r\nKOFILES.BBS\r\nIs a directory\r\n"), std::string::npos) << log;
}

TEST_F(LoadFileList, OnScreenTheMarksAddedAreAnnounced) {
  TempCwd dir;
  test_support::write_file("KOFILES.BBS", fixture("awkward.bbs"));
  HeadlessConsole console;
  console->push_keys({key::ENTER});
  ASSERT_TRUE(load_file_list_path(open_list.list, "KOFILES.BBS", false));
  // No key left means the notice really took the ENTER, and nothing else was waiting for one.
  EXPECT_EQ(console->keys_left(), 0u);
  EXPECT_TRUE(test::shows(console.backend(), "Smileys added in file list."))
      << test::shown_text(console.backend());
  EXPECT_TRUE(test::shows(console.backend(), "Ctrl-S while in area will save this."));
  EXPECT_EQ(open_list.list.last_entry(), 6);
}

TEST_F(LoadFileList, ABatchLoadAddsTheMarksWithoutAWord) {
  TempCwd dir;
  test_support::write_file("KOFILES.BBS", fixture("awkward.bbs"));
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(load_file_list_path(open_list.list, "KOFILES.BBS", true));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Loading files. One moment please...\n");
  EXPECT_NE(open_list.list.entries[1].lines[0].find(M), std::string::npos);  // TWO.ZIP
  // The text behind the list's Ctrl-Z is no entry: it is named, with the list.
  const std::string log = test_support::read_file("koram.err");
  EXPECT_NE(log.find("KOFILES.BBS\r\nNot an entry behind the end-of-file mark; left out: "
                     "Garbage after the end\r\n"),
            std::string::npos)
      << log;
}

TEST_F(LoadFileList, JunkBehindTheEndMarkIsLoggedAtMostTenLinesAndACount) {
  TempCwd dir;
  std::string junk;
  // 15 lines are five above the limit, so the last log line has to say "5 more lines".
  for (int i = 1; i <= 15; ++i) junk += "junk " + std::to_string(i) + "\r\n";
  test_support::write_file("KOFILES.BBS", fixture("no_header.bbs") + junk);
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(load_file_list_path(open_list.list, "KOFILES.BBS", true));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(open_list.list.last_entry(), 1);
  const std::string log = test_support::read_file("koram.err");
  for (int i = 1; i <= 15; ++i) {
    // The CR LF is part of the search: without it "junk 1" would also be found in "junk 10".
    const std::string line = "left out: junk " + std::to_string(i) + "\r\n";
    EXPECT_EQ(log.find(line) != std::string::npos, i <= 10) << i;
  }
  EXPECT_NE(log.find("KOFILES.BBS\r\n5 more lines behind the end-of-file mark left out\r\n"),
            std::string::npos)
      << log;
}

TEST_F(LoadFileList, NoNoticeWithoutAddedMarks) {
  TempCwd dir;
  test_support::write_file("KOFILES.BBS", fixture("no_header.bbs"));
  HeadlessConsole console;
  ASSERT_TRUE(load_file_list_path(open_list.list, "KOFILES.BBS", false));  // no key is read
  EXPECT_FALSE(test::shows(console.backend(), "Smileys"));
}

// Remembers row 12 of every screen presented, and lets the test clock move on
// by a tenth of a second each time.
class ProgressRecorder : public HeadlessBackend {
 public:
  void present(const Screen& s) override {
    HeadlessBackend::present(s);
    test_clock_advance_ms(100);
    std::string row;
    // Columns 30 to 58 are 29 characters, the width of the window with both borders.
    for (int c = 30; c < 59; ++c) row += static_cast<char>(s.at(12, c).ch);
    rows.push_back(row);
  }
  std::vector<std::string> rows;
};

TEST_F(LoadFileList, TheProgressWindowCountsTheEntries) {
  TempCwd dir;
  std::string text;
  for (int i = 0; i < 500; ++i)
    text += first_line("F" + std::to_string(i), "0,001", "01-01-95", "d") + "\r\n";
  test_support::write_file("KOFILES.BBS", text);
  test_clock_install(1000000);
  auto backend = std::make_unique<ProgressRecorder>();
  // console_start() takes the backend over, so this plain pointer is the only way left to reach
  // the recorder.
  ProgressRecorder* recorder = backend.get();
  console_start(std::move(backend));
  bool loaded = load_file_list_path(open_list.list, "KOFILES.BBS", false);
  // The rows are copied while the console still runs, since the recorder belongs to it. The
  // asserts come after console_stop(), so that a failure can't leave the console running for later
  // tests.
  std::vector<std::string> rows = recorder->rows;
  console_stop();
  ASSERT_TRUE(loaded);
  ASSERT_FALSE(rows.empty());
  // The window's border is at row 10, column 30: "Loading file area:" is on
  // its second inside row, from its second inside column.
  EXPECT_EQ(rows.front(), "\xB3 Loading file area:        \xB3");
  EXPECT_EQ(rows[1], "\xB3 Loading file area: 1      \xB3");
  EXPECT_EQ(rows.back(), "\xB3 Loading file area: 500    \xB3");
  EXPECT_EQ(open_list.list.last_entry(), 499);
}

TEST_F(LoadFileList, ALockedListIsTriedFourTimes) {
  TempCwd dir;
  test_support::write_file("KOFILES.BBS", fixture("no_header.bbs"));
  test::LockHolder holder(dir.path() + "/KOFILES.BBS");
  HeadlessConsole console;
  test_clock_install(1000000);
  console->push_keys({HeadlessBackend::PAUSE});
  long long before = now_ms();
  EXPECT_FALSE(load_file_list_path(open_list.list, "KOFILES.BBS", false));
  long long waited = now_ms() - before;
  // Four countdowns of five seconds, one after each failed attempt.
  EXPECT_GE(waited, 20000);
  EXPECT_LT(waited, 25000);
  EXPECT_EQ(open_list.list.last_entry(), -1);
}

TEST_F(LoadFileList, AKeyEndsTheWaitForALockedList) {
  TempCwd dir;
  test_support::write_file("KOFILES.BBS", fixture("no_header.bbs"));
  test::LockHolder holder(dir.path() + "/KOFILES.BBS");
  HeadlessConsole console;
  test_clock_install(1000000);
  console->push_keys({key::ESC});
  long long before = now_ms();
  EXPECT_FALSE(load_file_list_path(open_list.list, "KOFILES.BBS", false));
  // Far less than one five-second countdown, so the key breaks off the first wait and no further
  // try is made.
  EXPECT_LT(now_ms() - before, 1000);
  EXPECT_EQ(console->keys_left(), 0u);
}

// A batch run that gives a list up says so in koram.err: one that another
// program holds after the four tries, one the user may not read at once.
TEST_F(LoadFileList, ABatchRunLogsEveryListItGivesUp) {
  TempCwd dir;
  test_support::write_file("KOFILES.BBS", fixture("no_header.bbs"));
  test_clock_install(1000000);
  {
    // The inner block ends the lock and the console before the second half, where a lock still
    // held would hide the permission failure.
    test::LockHolder holder(dir.path() + "/KOFILES.BBS");
    HeadlessConsole console;
    console->push_keys({HeadlessBackend::PAUSE});
    EXPECT_FALSE(load_file_list_path(open_list.list, "KOFILES.BBS", true));
  }
  const std::string log = test_support::read_file("koram.err");
  EXPECT_NE(log.find("\r\nKOFILES.BBS\r\nis in use by another program.\r\n"), std::string::npos)
      << log;

  // The log is removed so that the second half can't be satisfied by old text. The directory is
  // opened to everyone because the other user has to create koram.err in it, while mode 0600 keeps
  // the list itself from that user.
  std::filesystem::remove("koram.err");
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  ASSERT_EQ(chmod("KOFILES.BBS", 0600), 0);
  const int result = test_support::run_unprivileged([this] {
    const long long before = now_ms();
    const bool loaded = load_file_list_path(open_list.list, "KOFILES.BBS", true);
    const std::string log = test_support::read_file("koram.err");
    // Equal clock readings prove that no countdown ran: a denied permission is given up at once,
    // unlike a lock. The outcome goes back as a single value, which the checks below judge.
    return !loaded && now_ms() == before &&
           log.find("\r\nKOFILES.BBS\r\nPermission denied\r\n") != std::string::npos;
  });
  // Where there is no other user to switch to, the test is marked as skipped; the checks for the
  // locked list above have run by then.
  if (result == test_support::NO_UNPRIVILEGED_USER) GTEST_SKIP() << "no unprivileged user";
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace koram
