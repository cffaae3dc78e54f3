/*
 * Checks how mark_date_file and mark_date_tagged rewrite the date column of list entries. Scripted
 * keys answer the question, then the entry text, the tags and the drawn cells are compared with
 * lines built beforehand. Answer T is expected to give the clock's day and answer F the day of a
 * file on disk, so the fixture writes files with a chosen modification time. The tests on tagged
 * entries also check where a run stops and which tags it leaves.
 */
#include "file_ops/date_marking.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

#include "config/configuration.h"
#include "platform/terminal/keys.h"
#include "tests/screen/file_ops_fixture.h"

namespace koram {
namespace {

using file_ops_test::entry_line;
using file_ops_test::FileOps;
using file_ops_test::hex;

Key ch(char c) { return key::letter(c); }

// The line comes in by value, so the shared constants stay unchanged. Overwriting 8 characters
// from column 23 swaps one MM-DD-YY text for another and leaves size and description in place.
std::string dated(std::string line, const std::string& date) { return line.replace(23, 8, date); }

class DateMarking : public FileOps {
 protected:
  // A file of C:\FILES\ dated at noon on the day given.
  void dated_file(const std::string& name, int year, int month, int day) {
    put_file(name, name);
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so 2005, 7, 4 is stored as 105, 6, 4.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    // -1 lets mktime work out daylight saving for that day; a fixed value could shift the hour.
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    struct timespec times[2] = {{when, 0}, {when, 0}};
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_EQ(utimensat(AT_FDCWD, host('C', "FILES/" + name).c_str(), times, 0), 0);
  }
};

const std::string ALPHA = entry_line("ALPHA.ZIP", "0,005", "01-02-94", "First");
const std::string BRAVO = entry_line("BRAVO.ZIP", "0,006", "01-03-94", "Second");
const std::string CHARLIE = entry_line("CHARLIE.ZIP", "0,007", "01-04-94", "Third");
const std::string DELTA = entry_line("DELTA.ZIP", "0,008", "01-05-94", "Fourth");

TEST_F(DateMarking, KMarksTheHighlightedEntryFromTodayOrFromItsFile) {
  struct Case {
    Key answer;
    bool file_there;
    bool marked;
    const char* date;  // when marked
  };
  // The clock stands at 03-15-94; the file is dated 07-04-2005.
  const Case cases[] = {
      {ch('T'), true, true, "03-15-94"}, {ch('t'), false, true, "03-15-94"},
      {ch('F'), true, true, "07-04-05"}, {ch('f'), true, true, "07-04-05"},
      {ch('F'), false, false, ""},       {key::ESC, true, false, ""},
      {ch('X'), true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.answer << " file " << c.file_there);
    // Clears what an earlier case wrote. Without this the F case with no file would find the
    // BRAVO.ZIP of the case before it and be marked.
    std::filesystem::remove_all(host('C', "FILES"));
    if (c.file_there) dated_file("BRAVO.ZIP", 2005, 7, 4);
    open({ALPHA, BRAVO});
    move_highlight(open_list, Direction::down);
    // The count of keys read so far is the index of the answer about to be read, so at_key(first)
    // below is the screen while the question was up.
    const std::size_t first = keys_read();
    keys({c.answer});
    EXPECT_EQ(mark_date_file(open_list, areas, 0), c.marked);
    const Screen& asked = at_key(first);
    EXPECT_EQ(test_support::cells(asked, 12, 23, 41), " Mark with <T>oday's date or <F>ile date ");
    EXPECT_EQ(test_support::attrs(asked, 12, 23, 41), hex(colour_status(), 41));
    EXPECT_EQ(line(1), c.marked ? dated(BRAVO, c.date) : BRAVO);
    // Row 4 shows the first entry, so the highlighted second one is on row 5.
    EXPECT_EQ(test_support::cells(screen(), 5, 23, 8), c.marked ? c.date : "01-03-94");
    EXPECT_EQ(test_support::attrs(screen(), 5, 23, 8), hex(colour_list_hilite(), 8));
  }
}

TEST_F(DateMarking, AShortFirstLineIsFilledOutToTheDateColumn) {
  open({ALPHA, "SHORT.ZIP"});
  move_highlight(open_list, Direction::down);
  keys({ch('T')});
  EXPECT_TRUE(mark_date_file(open_list, areas, 0));
  // The 9 characters of the name and 14 blanks make 23, the column where the date starts.
  EXPECT_EQ(line(1), "SHORT.ZIP" + std::string(14, ' ') + "03-15-94");
}

TEST_F(DateMarking, AltKStopsAtTheFirstEntryItCannotMarkAndKeepsWhatItMarked) {
  // The two dates lie on either side of the century, so the two-digit year has to go from 99 to
  // 00.
  dated_file("ALPHA.ZIP", 1999, 12, 31);
  dated_file("BRAVO.ZIP", 2000, 1, 1);
  dated_file("DELTA.ZIP", 2001, 2, 3);
  // CHARLIE.ZIP is missing.
  open({ALPHA, BRAVO, CHARLIE, DELTA});
  tag_entries({0, 1, 2, 3});
  // One answer serves the whole run.
  keys({ch('F')});
  const auto result = mark_date_tagged(open_list, areas, 0);
  EXPECT_FALSE(result.finished);
  EXPECT_EQ(result.marked, 2);
  EXPECT_EQ(line(0), dated(ALPHA, "12-31-99"));
  EXPECT_EQ(line(1), dated(BRAVO, "01-01-00"));
  EXPECT_EQ(line(2), CHARLIE);
  EXPECT_EQ(line(3), DELTA);
  // A tag goes when its entry is marked. The tags left over begin at the entry that stopped the
  // run, and DELTA keeps its tag although its file exists.
  EXPECT_EQ(tag(0), 0);
  EXPECT_EQ(tag(1), 0);
  EXPECT_EQ(tag(2), 1);
  EXPECT_EQ(tag(3), 1);
  // The rows show what was marked.
  EXPECT_EQ(test_support::cells(screen(), 4, 0, 31), " ALPHA.ZIP       0,005 12-31-99");
}

TEST_F(DateMarking, AltKMarksEveryTaggedEntryAndOnlyThose) {
  struct Case {
    std::vector<std::size_t> tagged;
    Key answer;
    bool finished;
    int marked;
  };
  // An empty selection counts as finished with 0 marked, while Esc gives unfinished with 0 marked,
  // so the count alone does not tell them apart.
  const Case cases[] = {
      {{}, ch('T'), true, 0},
      {{1, 3}, ch('T'), true, 2},
      {{1, 3}, key::ESC, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tagged.size());
    open({ALPHA, BRAVO, CHARLIE, DELTA});
    for (std::size_t i : c.tagged) open_list.list.entries[i].tag = 1;
    keys({c.answer});
    const auto result = mark_date_tagged(open_list, areas, 0);
    EXPECT_EQ(result.finished, c.finished);
    EXPECT_EQ(result.marked, c.marked);
    const std::string lines[] = {ALPHA, BRAVO, CHARLIE, DELTA};
    for (std::size_t i = 0; i < 4; ++i) {
      const bool was_tagged = std::find(c.tagged.begin(), c.tagged.end(), i) != c.tagged.end();
      // Esc is the only unfinished case here and marks nothing, so tagged entries then keep both
      // their text and their tag.
      const bool marked = was_tagged && c.finished;
      EXPECT_EQ(line(i), marked ? dated(lines[i], "03-15-94") : lines[i]) << i;
      EXPECT_EQ(tag(i), was_tagged && !marked ? 1 : 0) << i;
    }
  }
}

}  // namespace
}  // namespace koram
