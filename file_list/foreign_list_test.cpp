/*
 * Checks the way from a foreign list's bytes to finished list entries, one stage at a time. The
 * parser and the name test run on literals, and the conversion is compared with whole expected
 * lines, including how long descriptions are broken. The AddForeignEntries fixture adds a drive
 * directory with files of known size and date, for the tests that look files up or read a list
 * from disk.
 */
#include "file_list/foreign_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "areas/area_table.h"
#include "file_list/entry_field.h"
#include "file_list/file_list.h"
#include "file_list/list_text.h"
#include "tests/areas/area_fixture.h"
#include "tests/support/entry_text.h"

namespace koram {
namespace {

using test::AreaDir;

// An entry as the tests expect it: the name, then the description's lines.
using Expected = std::vector<std::string>;

// Flattens each entry to its name followed by its description lines, so that whole lists compare
// with ==. Line numbers are left out here and have a test of their own.
std::vector<Expected> entries_of(const std::vector<ForeignEntry>& entries) {
  std::vector<Expected> out;
  for (const ForeignEntry& e : entries) {
    Expected x{e.name};
    x.insert(x.end(), e.description.begin(), e.description.end());
    out.push_back(x);
  }
  return out;
}

TEST(ForeignList, EntriesAndTheirContinuationLines) {
  // Each case gives both result lists, so an entry that lands on the wrong side fails twice. In
  // the Ctrl-Z case the literal is split behind \x1A because the B and A of BAR are hex digits and
  // would be read as part of the escape.
  const struct {
    const char* what;
    std::string bytes;
    std::vector<Expected> entries;
    std::vector<Expected> refused;
  } cases[] = {
      {"a tab or blanks behind the name",
       "FOO.ZIP\tA tool\r\nbar.arj      Another  one  \r\nNODESC.TXT\r\n",
       {{"FOO.ZIP", "A tool"}, {"bar.arj", "Another  one"}, {"NODESC.TXT"}},
       {}},
      {"continuations after blanks, | and +",
       "FOO.ZIP  First\r\n                               | second\r\n+third\r\n"
       "        fourth\r\n\t|  fifth\r\nBAR.ZIP  Bar\r\n",
       {{"FOO.ZIP", "First", "second", "third", "fourth", "fifth"}, {"BAR.ZIP", "Bar"}},
       {}},
      {"empty lines and empty continuations carry nothing",
       "\r\nFOO.ZIP  First\r\n\r\n   |\r\n   \r\n | last\r\n",
       {{"FOO.ZIP", "First", "last"}},
       {}},
      {"continuation lines ahead of the first entry",
       "   | stray\r\n+ stray\r\nFOO.ZIP  First\r\n",
       {{"FOO.ZIP", "First"}},
       {}},
      {"LF alone ends a line too",
       "FOO.ZIP  First\n | second\nBAR.ZIP Bar\n",
       {{"FOO.ZIP", "First", "second"}, {"BAR.ZIP", "Bar"}},
       {}},
      {"the last line without its newline",
       "FOO.ZIP  First\r\n | second",
       {{"FOO.ZIP", "First", "second"}},
       {}},
      {"a Ctrl-Z ends the text",
       "FOO.ZIP  First\r\n\x1A"
       "BAR.ZIP  Behind the end\r\n",
       {{"FOO.ZIP", "First"}},
       {}},
      {"a tab inside a description", "FOO.ZIP  One\ttwo\r\n", {{"FOO.ZIP", "One two"}}, {}},
      {"long names are refused with their continuation lines",
       "LONGFILENAME.ZIP  Long\r\n | more of it\r\nABCDEFGHI.ZIP x\r\nFOO.TEXT y\r\n"
       "GOOD.ZIP Good\r\n",
       {{"GOOD.ZIP", "Good"}},
       {{"LONGFILENAME.ZIP", "Long", "more of it"}, {"ABCDEFGHI.ZIP", "x"}, {"FOO.TEXT", "y"}}},
      {"a name that is no DOS name",
       "A;B.ZIP bad\r\nOK.ZIP fine\r\nA.B.C dots\r\n\"long name.txt\" quoted\r\n"
       "-------- rule\r\n",
       {{"OK.ZIP", "fine"}, {"--------", "rule"}},
       {{"A;B.ZIP", "bad"}, {"A.B.C", "dots"}, {"long name.txt", "quoted"}}},
  };
  for (const auto& c : cases) {
    const ForeignList list = parse_foreign_list(c.bytes);
    EXPECT_EQ(entries_of(list.entries), c.entries) << c.what;
    EXPECT_EQ(entries_of(list.refused), c.refused) << c.what;
  }
}

TEST(ForeignList, EntriesKnowTheLineTheirNameStandsOn) {
  const ForeignList list = parse_foreign_list("\r\nA.ZIP a\r\n | b\r\nBAD;.ZIP c\r\nB.ZIP\r\n");
  ASSERT_EQ(list.entries.size(), 2u);
  EXPECT_EQ(list.entries[0].line_number, 2u);
  EXPECT_EQ(list.entries[1].line_number, 5u);
  ASSERT_EQ(list.refused.size(), 1u);
  EXPECT_EQ(list.refused[0].line_number, 4u);
}

TEST(ForeignList, DosFileNames) {
  // "12345678.123" fills both parts to their limit, and "A" and "README" do without a dot.
  for (const char* name : {"A", "FOO.ZIP", "12345678.123", "README", "X.Y", "A-B_C.~1!", "@#$.%"}) {
    EXPECT_TRUE(dos_file_name(name)) << name;
  }
  // Covers the length limits, a missing base or extension, a second dot, the characters DOS keeps
  // for itself, and bytes outside printable ASCII.
  for (const char* name :
       {"",     ".ZIP", "123456789.ZIP", "FOO.ZIPS", "FOO.", "A.B.C", "A B.ZIP", "A*.ZIP", "A?.ZIP",
        "A\\B", "A/B",  "C:X",           "A+B",      "A,B",  "A;B",   "A=B",     "A[B]",   "A|B",
        "A\"B", "A<B>", "\x82T\xC9.ZIP", "A\tB"}) {
    EXPECT_FALSE(dos_file_name(name)) << name;
  }
}

// The lines of a converted entry, as a string each.
std::vector<std::string> lines_of(const EntryLines& lines) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < lines.size(); ++i) out.emplace_back(lines[i]);
  return out;
}

TEST(ForeignList, ConvertedEntryKeepsTheWholeDescription) {
  // The name is given in lower case, to show that the conversion and not the caller turns it to
  // upper case.
  ForeignEntry e{"foo.zip", {"First line", "Second line"}, 1};
  EXPECT_EQ(lines_of(converted_entry_lines(e, "    1,234", "01-02-94")),
            (std::vector<std::string>{
                test_support::first_line("FOO.ZIP", "1,234", "01-02-94", "First line") + "\n",
                "\x02Second line\n"}));

  // Without a description the line ends right behind the date: the two blanks that part them are
  // added only with a first description line.
  e.description.clear();
  EXPECT_EQ(lines_of(converted_entry_lines(e, OFFLINE_SIZE_TEXT, "05-06-07")),
            (std::vector<std::string>{"FOO.ZIP       OFFLINE  05-06-07\n"}));

  // A long line is broken into pieces of at most 44 characters at its
  // blanks; a text without blanks loses no character.
  const std::string words = "word " + std::string(50, 'a') + " and some more words to wrap";
  // The 50 letters cannot fit one piece of 44, so they are cut into 44 and 6. The 6 then share a
  // piece with the 28 characters behind them, 34 in all.
  e.description = {words, std::string(100, 'b')};
  const std::vector<std::string> lines =
      lines_of(converted_entry_lines(e, "    1,234", "01-02-94"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            test_support::first_line("FOO.ZIP", "1,234", "01-02-94",
                                     "word\x02" + std::string(44, 'a') + "\x02" +
                                         std::string(6, 'a') + " and some more words to wrap") +
                "\n");
  // The second description line stands on a continuation line of its own, and its 100 letters
  // break into 44, 44 and 12.
  EXPECT_EQ(lines[1], "\x02" + std::string(44, 'b') + "\x02" + std::string(44, 'b') + "\x02" +
                          std::string(12, 'b') + "\n");
  // The result must also pass the list's own test for the first line of an entry.
  EXPECT_TRUE(is_entry_line(lines[0]));
}

TEST(ForeignList, AVeryLongDescriptionLineGoesOnInContinuationLines) {
  std::string text;
  // Forty phrases of 23 or 24 characters make about 950, several times what one line may hold.
  for (int i = 0; i < 40; ++i) text += "piece" + std::to_string(i) + " of a long line. ";
  // Drops the last phrase's closing blank, as a ForeignEntry's description lines carry none at
  // their ends.
  text.pop_back();
  const ForeignEntry e{"LONG.ZIP", {text}, 1};
  const std::vector<std::string> lines =
      lines_of(converted_entry_lines(e, "    1,234", "01-02-94"));
  // Makes sure that the text did spill over; with a single line the checks below would prove
  // little.
  ASSERT_GT(lines.size(), 1u);
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), LINE_KEEP) << i;
    std::string_view l = lines[i];
    // Takes off the newline, then what stands ahead of the text: the name, size and date columns
    // on the first line, the leading mark alone on the others.
    l.remove_suffix(1);
    l.remove_prefix(i == 0 ? DESCRIPTION_COLUMN : 1);
    // The mark taken off a continuation line is put back between the lines, as it too stands for a
    // blank of the text.
    joined += (i == 0 ? "" : "\x02") + std::string(l);
  }
  // Every mark stands where a blank was, or between pieces.
  for (char& c : joined)
    if (c == LINE_BREAK_MARK) c = ' ';
  // The words are short enough that breaks fall at blanks, so turning the marks back into blanks
  // must give the text unchanged, with nothing lost or doubled.
  EXPECT_EQ(joined, text);
}

// Area 1 keeps its files in C:\FILES\.
class AddForeignEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.drive_path('C', "FILES"));
    // tm counts years from 1900 and months from 0, so this is December 18, 2026, which the offline
    // entry shows as 12-18-26.
    today.tm_year = 126;
    today.tm_mon = 11;
    today.tm_mday = 18;
  }
  // A file of size bytes last changed at noon on the day given.
  void put_file(const std::string& name, std::size_t size, int year, int month, int day) const {
    const std::string path = dir.drive_path('C', "FILES/" + name).string();
    AreaDir::write(path, std::string(size, 'x'));
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    // Leaves it to mktime to work out whether summer time holds on that day, so that noon local
    // time is meant in either case.
    t.tm_isdst = -1;
    // The first value is the access time and the second the modification time; the entry's date
    // comes from the second.
    const utimbuf times{std::mktime(&t), std::mktime(&t)};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
  }

  AreaDir dir;
  AreaTable areas = test::numbered_areas(1);
  std::tm today{};
};

TEST_F(AddForeignEntries, SizeAndDateFromDiskOrOffline) {
  put_file("FOUND.ZIP", 1234, 1994, 1, 2);
  // Lower case on disk, while the lookup uses the upper-cased LOWER.ARJ: the file is found only if
  // the search disregards case.
  put_file("lower.arj", 5, 2003, 12, 31);
  FileList list;
  list.entries.emplace_back(test_support::first_line("OLD.ZIP", "0,001", "01-01-90", "Old") + "\n");
  // The first two have files on disk and the third has none. "old.zip" repeats the entry the list
  // starts with, and "found.zip" the one that the first of these adds, both in another case.
  const std::vector<ForeignEntry> foreign = {
      {"FOUND.ZIP", {"Found", "on disk"}, 1},
      {"Lower.Arj", {"Lower"}, 3},
      {"GONE.ZIP", {"Gone"}, 4},
      {"old.zip", {"Listed already"}, 5},
      {"found.zip", {"Twice in the list"}, 6},
  };
  // Area 1 has index 0.
  const std::vector<ConvertedName> done = add_foreign_entries(list, foreign, areas, 0, today);

  std::vector<std::pair<std::string, ConvertedName::Kind>> kinds;
  for (const ConvertedName& c : done) kinds.emplace_back(c.name, c.kind);
  // Each foreign entry gets an answer, in the order given and with its name in upper case, even
  // when nothing is added for it.
  EXPECT_EQ(kinds, (std::vector<std::pair<std::string, ConvertedName::Kind>>{
                       {"FOUND.ZIP", ConvertedName::added},
                       {"LOWER.ARJ", ConvertedName::added},
                       {"GONE.ZIP", ConvertedName::offline},
                       {"OLD.ZIP", ConvertedName::listed},
                       {"FOUND.ZIP", ConvertedName::listed},
                   }));
  // One entry from before and three new ones; the two answered as listed add nothing.
  ASSERT_EQ(list.entries.size(), 4u);
  EXPECT_EQ(
      list.entries[1].lines.text(),
      test_support::first_line("FOUND.ZIP", "1,234", "01-02-94", "Found") + "\n\x02on disk\n");
  EXPECT_EQ(list.entries[2].lines.text(),
            test_support::first_line("LOWER.ARJ", "0,005", "12-31-03", "Lower") + "\n");
  // An offline entry takes the date from today, as there is no file to ask.
  EXPECT_EQ(list.entries[3].lines.text(),
            test_support::first_line("GONE.ZIP", "OFFLINE", "12-18-26", "Gone") + "\n");
  EXPECT_TRUE(entry_offline(list.entries[3]));
}

TEST_F(AddForeignEntries, AListThatCannotBeReadIsNamed) {
  ForeignList out;
  const ListOutcome missing = read_foreign_list("C:\\FILES\\NONE.BBS", out);
  EXPECT_EQ(missing.kind, ListOutcome::failed);
  EXPECT_EQ(missing.first, "C:\\FILES\\NONE.BBS");
  // Only asks that there is some error text, without fixing its wording.
  EXPECT_FALSE(missing.second.empty());

  // The list ends in a Ctrl-Z, which must not turn up as an entry or in a description.
  AreaDir::write(dir.drive_path('C', "FILES/FILES.BBS"), "A.ZIP  One\r\n | two\r\n\x1A");
  ASSERT_TRUE(read_foreign_list("C:\\FILES\\FILES.BBS", out));
  EXPECT_EQ(entries_of(out.entries), (std::vector<Expected>{{"A.ZIP", "One", "two"}}));
}

}  // namespace
}  // namespace koram
