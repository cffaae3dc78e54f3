/*
 * Holds the description text functions to exact results, mostly through tables whose rows pair an
 * input with the bytes or edit lines it must give. One group rebuilds stored entries from edited
 * fields, refuses bad names and sizes, and puts rebuilt lines into an existing entry. The next
 * goes the other way, from stored entries and from description file bytes to edit lines. The last
 * runs the whole path over real zip files written to a temporary directory. The expected stored
 * lines are spelled out with a shared line-break mark and a shared 33-column head.
 */
#include "describe/description_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/demo_archive.h"

namespace koram {
namespace {

using Lines = std::vector<std::string>;

// A string rather than a char, so that M + "Two" joins text; a char added to a literal would move
// the pointer instead.
const std::string M(1, LINE_BREAK_MARK);
// The first 33 columns of the entries rebuilt below.
const std::string HEAD = "FILE.ZIP        1,234  01-02-93  ";

std::string run(char c, std::size_t n) { return std::string(n, c); }

// Edit lines of 44 characters, each of its own letter.
Lines full_lines(int n) {
  // Neighbouring lines differ in their letter, so a piece that is lost, doubled or out of order
  // shows up in the comparison.
  Lines lines;
  for (int i = 0; i < n; ++i) lines.push_back(run(static_cast<char>('a' + i % 26), 44));
  return lines;
}

// One row of the rebuild table. The name and date are the same for all rows, so a row gives just
// what varies; stored holds whole lines with their newlines, and new_lines is 0 unless the text
// had to go on in a continuation line.
struct RebuildCase {
  const char* what;
  std::string size;
  Lines edit_lines;
  Lines stored;
  int new_lines;
};

TEST(RebuildEntryTest, StoredLinesByteForByte) {
  // Nine full pieces need two stored lines: 33 + 44 + 3 x 45 = 212 characters after the fourth,
  // and a fifth with its mark would make 257 before the newline. The other five fill the
  // continuation line with 5 x 45 = 225.
  const Lines full = full_lines(9);
  Lines many;
  std::string many_line = HEAD + "x";
  // 120 pieces are offered, but the expected line takes indexes 0 to 98. It is 33 + 1 + 98 x 2 =
  // 230 characters long, below the line limit, so the cut comes from the count of edit lines and
  // not from the length.
  for (int i = 0; i < 120; ++i) {
    many.push_back(std::string(1, static_cast<char>('a' + i % 26)));
    if (i >= 1 && i < EDIT_LINES_MAX) many_line += M + many.back();
  }
  // 33 + 44 + 3 x 45 + 43 = 255 characters, the most a line holds besides
  // its newline: the empty line after it ends the description and adds no
  // line.
  Lines at_limit = full_lines(4);
  at_limit.push_back(run('z', 42));
  at_limit.push_back("");
  at_limit.push_back("never stored");

  const std::vector<RebuildCase> cases = {
      {"placeholder",
       "1,234",
       {std::string(NO_DESCRIPTION)},
       {HEAD + "<No Description Available>\n"},
       0},
      {"cleared line 1", "1,234", {"", "Second line  "}, {HEAD + "Second line\n"}, 0},
      {"cleared line 1, two lines after",
       "1,234",
       {"   ", "Two", "Three"},
       {HEAD + "Two" + M + "Three\n"},
       0},
      {"empty line ends", "1,234", {"One", "Two", "", "Four"}, {HEAD + "One" + M + "Two\n"}, 0},
      {"no description", "1,234", {""}, {"FILE.ZIP        1,234  01-02-93\n"}, 0},
      {"continuation lines",
       "1,234",
       full,
       {HEAD + full[0] + M + full[1] + M + full[2] + M + full[3] + "\n",
        M + full[4] + M + full[5] + M + full[6] + M + full[7] + M + full[8] + "\n"},
       1},
      {"limit then empty line",
       "1,234",
       at_limit,
       {HEAD + at_limit[0] + M + at_limit[1] + M + at_limit[2] + M + at_limit[3] + M + at_limit[4] +
        "\n"},
       0},
      {"offline any case", " offLine", {"Gone"}, {"FILE.ZIP      OFFLINE  01-02-93  Gone\n"}, 0},
      {"plain digits", "1234", {"D"}, {HEAD + "D\n"}, 0},
      {"digits with odd commas", "12,34", {"D"}, {HEAD + "D\n"}, 0},
      {"small number", "5", {"D"}, {"FILE.ZIP        0,005  01-02-93  D\n"}, 0},
      {"seven digits", "1234567", {"D"}, {"FILE.ZIP    1,234,567  01-02-93  D\n"}, 0},
      {"big file in megabytes", "123456789", {"D"}, {"FILE.ZIP      123,5MB  01-02-93  D\n"}, 0},
      {"big file column kept", "  123,4MB", {"D"}, {"FILE.ZIP      123,4MB  01-02-93  D\n"}, 0},
      {"99 lines and more",
       "1,234",
       [&] {
         // The expected line was begun with "x" while the letters in many start at "a", so the
         // first piece is replaced to match.
         Lines l = many;
         l[0] = "x";
         return l;
       }(),
       {many_line + "\n"},
       0},
  };
  for (const RebuildCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    // The name comes with the trailing blanks of its column. They are not part of the name, so it
    // is accepted and padded to the same 12 columns.
    const auto rebuilt = rebuild_entry("FILE.ZIP    ", c.size, "01-02-93", c.edit_lines, &why);
    // Stops the test here on a refusal, because the lines below dereference the optional. The
    // refusal text is printed with the failure.
    ASSERT_TRUE(rebuilt) << why;
    EXPECT_EQ(rebuilt->lines, c.stored);
    EXPECT_EQ(rebuilt->new_lines, c.new_lines);
    // The size includes the newline, as the limit does.
    for (const std::string& line : rebuilt->lines) EXPECT_LE(line.size(), LINE_KEEP);
  }
}

// The comma must stand at index 17, the sixth place behind the 12 name columns, for small and big
// sizes alike. In "1,234,567", which fills the nine columns, it is the second comma that lands
// there; 99,999,999 would need ten characters and cannot be stored as typed.
TEST(RebuildEntryTest, SizeColumnKeepsItsCommaWhereTheListLooksForIt) {
  for (const char* size : {"0", "999", "1000", "99,999,999", "1,234,567"}) {
    const auto rebuilt = rebuild_entry("A", size, "01-02-93", Lines{"x"});
    ASSERT_TRUE(rebuilt) << size;
    EXPECT_EQ(rebuilt->lines[0][SIZE_COMMA_COLUMN], ',') << size;
    EXPECT_TRUE(is_entry_line(rebuilt->lines[0])) << size;
  }
}

// Rows with a bad name carry the good size "1", and rows with a bad size the good name A.ZIP, so
// each refusal has a single cause. The message quotes the size without its leading blanks, as " 1
// 234" shows. The last row has twenty digits, more than 64 bits can hold.
TEST(RebuildEntryTest, RefusedNamesAndSizes) {
  struct Refused {
    std::string name, size, why;
  };
  const std::vector<Refused> cases = {
      {"", "1", "\"\" is not a file name"},
      {"MY FILE.ZIP", "1", "\"MY FILE.ZIP\" is not a file name"},
      {"A\\B.ZIP", "1", "\"A\\B.ZIP\" is not a file name"},
      {"A:B", "1", "\"A:B\" is not a file name"},
      {"*.ZIP", "1", "\"*.ZIP\" is not a file name"},
      {"\x81.ZIP", "1", "\"\x81.ZIP\" is not a file name"},
      {"A.ZIP", "", "\"\" is not a file size"},
      {"A.ZIP", "12K", "\"12K\" is not a file size"},
      {"A.ZIP", " 1 234", "\"1 234\" is not a file size"},
      {"A.ZIP", "-5", "\"-5\" is not a file size"},
      {"A.ZIP", "OFF LINE", "\"OFF LINE\" is not a file size"},
      {"A.ZIP", "99999999999999999999", "\"99999999999999999999\" is not a file size"},
  };
  for (const Refused& c : cases) {
    std::string why;
    EXPECT_FALSE(rebuild_entry(c.name, c.size, "01-02-93", Lines{"x"}, &why))
        << c.name << " / " << c.size;
    EXPECT_EQ(why, c.why);
  }
}

// The old entry has three lines and the new one a single line, so leftover continuation lines
// would show both in the text and in last_line(), which is the index of the last line.
TEST(RebuildEntryTest, StoredIntoTheEntryKeepingItsTag) {
  file_entry entry(HEAD + "old\n");
  entry.lines.push_back(M + "old continuation\n");
  entry.lines.push_back(M + "another\n");
  entry.tag = 1;
  const auto rebuilt = rebuild_entry("FILE.ZIP", "1,234", "01-02-93", Lines{"new"});
  ASSERT_TRUE(rebuilt);
  store_rebuilt_entry(entry, *rebuilt);
  EXPECT_EQ(entry.lines.text(), HEAD + "new\n");
  EXPECT_EQ(entry.last_line(), 0);
  EXPECT_EQ(entry.tag, 1);
}

TEST(EntryDescriptionTest, PiecesOfTheFirstAndContinuationLines) {
  file_entry entry(HEAD + "One" + M + "Two\n");
  // The mark right before the newline opens one more piece that is empty, which comes back as an
  // empty edit line and is not dropped.
  entry.lines.push_back(M + "Three" + M + "\n");
  entry.lines.push_back(M + run('w', 50) + "\n");
  EXPECT_EQ(description_lines_from_entry(entry),
            (Lines{"One", "Two", "Three", "", run('w', 44), run('w', 6)}));

  // A line that ends before the description column and one that ends exactly there both give one
  // empty edit line, never an empty list.
  EXPECT_EQ(description_lines_from_entry(file_entry("FILE.ZIP        1,234  01-02-93\n")),
            Lines{""});
  EXPECT_EQ(description_lines_from_entry(file_entry(HEAD + "\n")), Lines{""});

  file_entry long_entry(HEAD + "first\n");
  // Makes 1 + 30 x 4 = 121 pieces. The 99th is number 98 behind "first"; 24 continuation lines
  // cover 96 of those, so it is the second piece of the next line, "b".
  for (int i = 0; i < 30; ++i) long_entry.lines.push_back(M + "a" + M + "b" + M + "c" + M + "d\n");
  const Lines lines = description_lines_from_entry(long_entry);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(EDIT_LINES_MAX));
  EXPECT_EQ(lines.back(), "b");
}

struct ReadCase {
  const char* what;
  std::string bytes;
  int max_lines;
  Lines lines;
};

TEST(DescriptionFileTest, ShortAndLongLines) {
  const std::string forty = run('f', 40);
  std::string ten_lines;
  // The leading digit replaces one of the forty letters, so each line stays 40 characters long and
  // can be told from the others.
  for (int i = 0; i < 10; ++i) ten_lines += std::to_string(i) + forty.substr(1) + "\r\n";
  // 67 characters, so it counts as a long line. The words up to "of the" are exactly 44, which
  // makes the first wrapped line a completely full one.
  const std::string long_words =
      "This archive holds the complete works of the demo group, with fixes";
  // Several rows sit right at the limit of 44. In the comma row the blank and 41 letters behind
  // "ab" reach 44 and the comma is the 45th, so the break falls back to the blank. The row of 100
  // letters is split by the joining into 79 and 21, and the 79 are then cut into 44 and 35.
  const std::vector<ReadCase> cases = {
      {"ten short lines, five taken",
       ten_lines,
       5,
       {"0" + forty.substr(1), "1" + forty.substr(1), "2" + forty.substr(1), "3" + forty.substr(1),
        "4" + forty.substr(1)}},
      {"leading blanks and empty lines kept",
       "  Title\n\n  by someone\n",
       99,
       {"  Title", "", "  by someone"}},
      {"CR LF, Ctrl-Z ends the text", "One\r\nTwo\r\n\x1AThree\r\n", 99, {"One", "Two"}},
      {"44 characters and a newline are short", run('s', 44) + "\nx", 99, {run('s', 44), "x"}},
      {"45 characters without a newline are long", "ab " + run('l', 42), 99, {"ab", run('l', 42)}},
      {"joined and wrapped at blanks",
       long_words + "\nand more  \n",
       99,
       {"This archive holds the complete works of the", "demo group, with fixes and more"}},
      {"wrapped just behind a comma",
       run('c', 30) + "," + run('d', 30) + "\n",
       99,
       {run('c', 30) + ",", run('d', 30)}},
      {"a last line of 44 without its newline is short",
       "a\nb\n" + run('e', 44),
       99,
       {"a", "b", run('e', 44)}},
      {"a line of 44 ended by CR LF is short",
       "a\r\nb\r\n" + run('e', 44) + "\r\n",
       99,
       {"a", "b", run('e', 44)}},
      {"NUL bytes dropped", std::string("On\0e\r\nT\0\0wo\r\n", 13), 99, {"One", "Two"}},
      {"NUL bytes do not count toward a line's length",
       "a\n" + run('n', 22) + std::string(10, '\0') + run('n', 22) + "\n",
       99,
       {"a", run('n', 44)}},
      {"a comma as the 45th character is no place to wrap",
       "ab " + run('c', 41) + ",dd\n",
       99,
       {"ab", run('c', 41) + ",dd"}},
      {"a run without blank or comma cut at 44",
       run('r', 100) + "\n",
       99,
       // Every 79 characters of a long line a blank joins the pieces.
       {run('r', 44), run('r', 35), run('r', 21)}},
      {"long text stops at the limit",
       long_words + "\n",
       1,
       {"This archive holds the complete works of the"}},
      {"no lines asked for", "One\n", 0, {}},
      {"empty file", "", 99, {}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(description_lines_from_file(c.bytes, c.max_lines), c.lines);
  }
}

// GoogleTest builds a new fixture object for each test, so the archives of one test are written
// through its own dir member.
class ExtractTest : public ::testing::Test {
 protected:
  std::string zip(const std::string& name, const std::vector<demo::archive_member>& members) {
    const std::string path = dir / name;
    std::string err;
    // An ASSERT macro cannot stand in a function that returns a value. A failed write is therefore
    // recorded with its reason, and the path is still returned.
    EXPECT_TRUE(demo::write_zip(path, members, 0, err)) << err;
    return path;
  }
  test_support::TempDir dir;
};

// The description is the second member and has a lower-case name, so neither its place in the
// archive nor its case may matter. The second call takes a limit below the three lines present and
// must keep the first two.
TEST_F(ExtractTest, DescriptionOfAZipUpToTheLineLimit) {
  const std::string path = zip("UP.ZIP", {{"readme.txt", "not this\r\n"},
                                          {"file_id.diz", "First line\r\nSecond\r\nThird\r\n"}});
  EXPECT_EQ(extract_description(path, "UP.ZIP      ", 99),
            (std::optional<Lines>{{"First line", "Second", "Third"}}));
  EXPECT_EQ(extract_description(path, "UP.ZIP      ", 2),
            (std::optional<Lines>{{"First line", "Second"}}));
}

TEST_F(ExtractTest, NothingFoundOrNothingTried) {
  // This archive does hold a description, so the empty results for a limit of 0 and for the
  // lower-case name come from those arguments. Callers have to pass the name column in upper case,
  // as import_description does.
  const std::string with = zip("UP.ZIP", {{"FILE_ID.DIZ", "Text\r\n"}});
  const std::string without = zip("NONE.ZIP", {{"readme.txt", "Text\r\n"}});
  // No lines asked for, a lower-case name column, no description, no file.
  EXPECT_EQ(extract_description(with, "UP.ZIP", 0), std::nullopt);
  EXPECT_EQ(extract_description(with, "up.zip", 99), std::nullopt);
  EXPECT_EQ(extract_description(without, "NONE.ZIP", 99), std::nullopt);
  EXPECT_EQ(extract_description(dir / "GONE.ZIP", "GONE.ZIP", 99), std::nullopt);
}

}  // namespace
}  // namespace koram
