/*
 * Runs merge_moved_entry over list texts held in memory and compares the complete output with the
 * text expected, so a lost or doubled line shows up as well as a wrong place for the entry. The
 * cases are put together from whole-line constants; merged() feeds them through a TextReader and
 * collects what the sink is given. The last test calls the merge directly, because it also needs
 * the lines that were left out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_ops/move_area.h"
#include "tests/support/entry_text.h"

namespace koram {
namespace {

std::string line(std::string_view name, std::string_view size, std::string_view date,
                 std::string_view description) {
  return test_support::first_line(name, size, date, description) + "\n";
}

// The sink returns true for each piece, so a failing write is not played through here. EXPECT_TRUE
// lets the helper go on after a failed merge, so the caller still shows the text that came out.
std::string merged(std::string_view list, std::string_view moving, SortOrder order) {
  TextReader in(list);
  std::string out;
  EXPECT_TRUE(merge_moved_entry(
      in,
      [&](std::string_view piece) {
        out += piece;
        return true;
      },
      moving, order));
  return out;
}

// The blank before THIS.ZIP keeps the name out of the first column. The line has to be carried
// over, and the moving entry still has to be written.
const std::string HEADER = "  Files of the area\n\n THIS.ZIP is named here, not an entry\n";
const std::string ALPHA = line("ALPHA.ZIP", "1,000", "05-01-95", "First");
// This \x02 stands inside the description; only at the start of a line, as in ZETA_MORE, does it
// mark a continuation.
const std::string ZETA = line("ZETA.ZIP", "2,000", "06-01-93", "Last\x02more");
const std::string ZETA_MORE = "\x02 Continued, on and on\n";
// The name falls between ALPHA and ZETA, and so does the date in descending order: 05-01-95,
// 03-07-94, 06-01-93.
const std::string THIS = line("THIS.ZIP", "3,000", "03-07-94", "Moving") + "\x02 its second line\n";

TEST(MergeMovedEntry, ByName) {
  struct Case {
    const char* what;
    std::string list, want;
  };
  // Small letters and a second line: the match has to ignore case, and the continuation has to go
  // with its entry.
  const std::string old_this = line("this.zip", "0,009", "01-01-90", "Old one") + "\x02 old more\n";
  const std::vector<Case> cases = {
      {"between two entries, the header carried over", HEADER + ALPHA + ZETA + ZETA_MORE,
       HEADER + ALPHA + THIS + ZETA + ZETA_MORE},
      {"an old entry of the name is replaced, its continuation lines dropped",
       HEADER + ALPHA + old_this + ZETA, HEADER + ALPHA + THIS + ZETA},
      {"an old entry of the name after the place is dropped", ALPHA + ZETA + old_this + "\n",
       ALPHA + THIS + ZETA + "\n"},
      {"an empty list", "", THIS},
      {"a header only", HEADER, HEADER + THIS},
      {"after the last entry", ALPHA, ALPHA + THIS},
      {"a last line without newline gets one", ALPHA + "trailing", ALPHA + "trailing\n" + THIS},
      {"an entry behind the Ctrl-Z follows", ALPHA + "\x1A" + ZETA, ALPHA + THIS + ZETA},
  };
  for (const Case& c : cases)
    EXPECT_EQ(merged(c.list, THIS, SortOrder::file_name), c.want) << c.what;
}

TEST(MergeMovedEntry, ByDateWithTheCenturyPivot) {
  // The year has two digits, so 01-05-00 has to count as 2000 and as later than 12-31-99; compared
  // as bare numbers, 00 would come before 94.
  const std::string y00 = line("NEW.ZIP", "1,000", "01-05-00", "2000");
  const std::string y99 = line("OLD.ZIP", "1,000", "12-31-99", "1999");
  const std::string y94 = line("ANCIENT.ZIP", "1,000", "01-01-94", "1994");
  const std::string moving = line("MID.ZIP", "1,000", "06-01-99", "mid 1999");
  const std::string moving_00 = line("MID.ZIP", "1,000", "02-01-00", "early 2000");
  // Of the moving entry's date, named before and after it.
  const std::string same_a = line("AAA.ZIP", "1,000", "06-01-99", "same day");
  // MID.ZIP sorts between AAA.ZIP and ZZZ.ZIP, so a merge that broke ties by name would put it
  // between the two instead of after both.
  const std::string same_z = line("ZZZ.ZIP", "1,000", "06-01-99", "same day");
  struct Case {
    const char* what;
    SortOrder order;
    std::string list, moving, want;
  };
  const std::vector<Case> cases = {
      {"descending", SortOrder::descending_date, HEADER + y00 + y99 + y94, moving,
       HEADER + y00 + y99 + moving + y94},
      {"descending, 00 before 99", SortOrder::descending_date, y00 + y99, moving_00,
       moving_00 + y00 + y99},
      {"ascending", SortOrder::ascending_date, y94 + y99 + y00, moving, y94 + moving + y99 + y00},
      {"ascending, 00 after 99", SortOrder::ascending_date, y94 + y99 + y00, moving_00,
       y94 + y99 + y00 + moving_00},
      {"descending, every entry newer: at the end", SortOrder::descending_date, y00 + y99,
       line("MID.ZIP", "1,000", "03-07-94", "old"),
       y00 + y99 + line("MID.ZIP", "1,000", "03-07-94", "old")},
      {"ascending, after the entries of its own date", SortOrder::ascending_date,
       y94 + same_a + same_z + y00, moving, y94 + same_a + same_z + moving + y00},
      {"descending, after the entries of its own date", SortOrder::descending_date,
       y00 + same_a + same_z + y94, moving, y00 + same_a + same_z + moving + y94},
      {"an entry of the same name is replaced in place, whatever its date",
       SortOrder::descending_date, y00 + line("mid.zip", "0,005", "01-01-80", "x") + y99, moving,
       y00 + moving + y99},
  };
  for (const Case& c : cases) EXPECT_EQ(merged(c.list, c.moving, c.order), c.want) << c.what;
}

TEST(MergeMovedEntry, OnlyEntryLinesMatchTheName) {
  // A header line that begins with the moving name must not count as the
  // old entry: the entry would then be written nowhere.
  const std::string list = "THIS.ZIP     header text\n" + ALPHA + ZETA;
  // By date and by name the entry belongs in the same place, so one expected text serves both
  // orders.
  EXPECT_EQ(merged(list, THIS, SortOrder::descending_date),
            "THIS.ZIP     header text\n" + ALPHA + THIS + ZETA);
  EXPECT_EQ(merged(list, THIS, SortOrder::file_name),
            "THIS.ZIP     header text\n" + ALPHA + THIS + ZETA);
}

TEST(MergeMovedEntry, LongLinesPassWhole) {
  const std::string long_header(600, 'h');
  // BIG.ZIP sorts before THIS.ZIP, so the 9000-character entry has to be passed through before the
  // place is found.
  const std::string long_entry = line("BIG.ZIP", "1,000", "01-01-95", std::string(9000, 'd'));
  const std::string list = long_header + "\n" + ALPHA + long_entry + ZETA;
  EXPECT_EQ(merged(list, THIS, SortOrder::file_name),
            long_header + "\n" + ALPHA + long_entry + THIS + ZETA);
  // A long line of the moving entry's own name is replaced whole.
  const std::string long_this = line("THIS.ZIP", "0,001", "01-01-95", std::string(9000, 't'));
  EXPECT_EQ(merged(ALPHA + long_this + ZETA, THIS, SortOrder::file_name), ALPHA + THIS + ZETA);
}

TEST(MergeMovedEntry, UploadsBehindTheCtrlZFollowAndTheRestIsLeftOut) {
  const std::string upload = line("UPLOAD.ZIP", "4,000", "07-01-95", "Behind the end");
  const std::string again = line("alpha.zip", "9,000", "08-01-95", "Listed already");
  // The NULs are built by count because a literal would end at the first one. Behind them come a
  // new entry with its continuation, a line that is no entry, a name ALPHA already has, and the
  // moving entry's own name.
  const std::string list = ALPHA + ZETA + std::string(3, '\x1a') + std::string(2, '\0') + upload +
                           "\x02 its line\n" + "junk\n" + again +
                           line("this.zip", "1,000", "01-01-95", "Moving");
  TextReader in(list);
  std::string out;
  std::vector<std::pair<std::string, std::string>> left_out;
  ASSERT_TRUE(merge_moved_entry(
      in,
      [&](std::string_view piece) {
        out += piece;
        return true;
      },
      THIS, SortOrder::file_name, &left_out));
  // UPLOAD.ZIP stays behind ZETA although it sorts before it: entries behind the mark are
  // appended, not sorted in. The marks and NULs are gone.
  EXPECT_EQ(out, ALPHA + THIS + ZETA + upload + "\x02 its line\n");
  const std::string known = "Already in the list; not added again: ";
  // Each pair is the reason and the line without its newline, in list order; again was built with
  // a newline, so its last character is cut off.
  EXPECT_EQ(left_out,
            (std::vector<std::pair<std::string, std::string>>{
                {"Not an entry behind the end-of-file mark; left out: ", "junk"},
                {known, again.substr(0, again.size() - 1)},
                {known, test_support::first_line("this.zip", "1,000", "01-01-95", "Moving")}}));
}

}  // namespace
}  // namespace koram
