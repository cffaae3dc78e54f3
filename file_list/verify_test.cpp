/*
 * Runs verify_entry and verify_sizes against real files in a test directory that stands in for the
 * drives. The fixture sets up one area, index 0, on C:\FILES\; a test puts files there, adds entry
 * lines and then compares the size columns. The batch reporter serves the tests that capture
 * standard output, the screen reporter those that need a HeadlessConsole.
 */
#include "file_list/verify.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "areas/area_table.h"
#include "file_list/file_list.h"
#include "file_list/locator.h"
#include "platform/machine/clock.h"
#include "platform/terminal/list_view.h"
#include "platform/testing/headless.h"
#include "platform/testing/screen_text.h"
#include "platform/testing/test_clock.h"
#include "tests/areas/area_fixture.h"
#include "tests/support/entry_text.h"

namespace koram {
namespace {

// The reporters of a batch run and of the screen.
BatchReporter batch;
ScreenReporter sysop;

using test::AreaDir;

// Date and description are fixed, so two lines built here for the same name differ in the size
// column alone.
std::string entry_line(const std::string& name, const std::string& size_column) {
  return test_support::first_line(name, size_column, "01-02-94", "A file") + "\n";
}

// The line must reach SIZE_COLUMN, as substr throws when it starts past the end.
std::string size_column_of(const file_entry& e) {
  return std::string(e.lines[0].substr(SIZE_COLUMN, SIZE_TEXT_WIDTH));
}

class Verify : public ::testing::Test {
 protected:
  void SetUp() override {
    const area_entry areas[] = {
        {"Files", "C:\\FILES\\", "C:\\FILES\\kofiles.bbs", AREA_NORMAL},
    };
    areas_ = AreaTable(areas, AreaDir::location());
    std::filesystem::create_directories(dir.drive_path('C', "FILES"));
  }
  // A file of the given size; large ones are sparse.
  void put_file(const std::string& rel, std::uintmax_t size, char drive = 'C') const {
    // The empty file has to be written first: resize_file changes an existing file and does not
    // create one.
    const auto p = dir.drive_path(drive, rel);
    AreaDir::write(p, "");
    std::filesystem::resize_file(p, size);
  }
  void add_entry(const std::string& line) { open_list.list.entries.emplace_back(line); }

  AreaDir dir;
  AreaTable areas_;
  OpenList open_list;
};

// Each case names the whole line expected afterwards, so a write that spilled into a neighbouring
// column would show. The size column is nine characters wide: 1234567 fills it as "1,234,567",
// while 12345678 fits only without its first comma, as "12345,678".
TEST_F(Verify, OneEntry) {
  struct Case {
    const char* name;
    std::string line;
    std::intmax_t disk_size;  // -1: no file
    std::string want_line;
    bool changed;
  };
  const Case cases[] = {
      {"right size", entry_line("A.ZIP", "    0,100"), 100, entry_line("A.ZIP", "    0,100"),
       false},
      {"wrong size", entry_line("A.ZIP", "    1,000"), 1500, entry_line("A.ZIP", "    1,500"),
       true},
      {"tiny file", entry_line("A.ZIP", "    1,000"), 42, entry_line("A.ZIP", "    0,042"), true},
      {"millions", entry_line("A.ZIP", "    1,000"), 1234567, entry_line("A.ZIP", "1,234,567"),
       true},
      {"tens of millions", entry_line("A.ZIP", "    1,000"), 12345678,
       entry_line("A.ZIP", "12345,678"), true},
      {"offline in any case", entry_line("A.ZIP", "  offline"), 500,
       entry_line("A.ZIP", "  offline"), false},
      {"missing file", entry_line("A.ZIP", "    1,000"), -1, entry_line("A.ZIP", "    1,000"),
       false},
      // A first line that ends inside the size column is never written.
      {"short line", "A.ZIP          1,0\n", 1500, "A.ZIP          1,0\n", false},
      {"short line without newline", "A.ZIP          1,00", 1500, "A.ZIP          1,00", false},
      {"size column reaching the line's end", "A.ZIP           1,000\n", 1500,
       "A.ZIP           1,500\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases use the same name, so the file of the previous case must go, or the missing-file
    // case would find it. Removing a file that is not there is no error.
    std::filesystem::remove(dir.drive_path('C', "FILES/A.ZIP"));
    if (c.disk_size >= 0) put_file("FILES/A.ZIP", static_cast<std::uintmax_t>(c.disk_size));
    file_entry e(c.line);
    FileLocator locator(areas_, 0);
    EXPECT_EQ(verify_entry(e, locator), c.changed);
    EXPECT_EQ(e.lines[0], c.want_line);
  }
}

// 4,700,000,000 written in full would need thirteen characters, more than the column's nine. The
// line must keep its length and its comma column, and still be read as an entry with a size above
// zero.
TEST_F(Verify, HugeFilesKeepAnEntryLineThatReadsAsANumber) {
  put_file("FILES/BIG.ISO", 4'700'000'000ULL);
  file_entry e(entry_line("BIG.ISO", "    1,000"));
  FileLocator locator(areas_, 0);
  ASSERT_TRUE(verify_entry(e, locator));
  const std::string line(e.lines[0]);
  EXPECT_EQ(line.size(), entry_line("BIG.ISO", "    1,000").size());
  EXPECT_EQ(line[SIZE_COMMA_COLUMN], ',');
  EXPECT_TRUE(is_entry_line(line));
  EXPECT_EQ(size_column_of(e), format_size_text(4'700'000'000ULL));
  EXPECT_GT(entry_size(e), 0u);
}

// Four entries with the pass starting at index 1: A.ZIP is wrong but skipped, B.ZIP goes from
// 1,000 to 2,000, GONE.ZIP keeps its size and C.ZIP is already right. The pass ends with index 3
// selected.
TEST_F(Verify, SilentPassOnTheConsole) {
  put_file("FILES/A.ZIP", 10);
  put_file("FILES/B.ZIP", 2000);
  put_file("FILES/C.ZIP", 30);
  add_entry(entry_line("A.ZIP", "    9,999"));  // before current_entry: not checked
  add_entry(entry_line("B.ZIP", "    1,000"));
  add_entry(entry_line("GONE.ZIP", "    5,000"));
  add_entry(entry_line("C.ZIP", "    0,030"));
  open_list.view.selected = 1;

  testing::internal::CaptureStdout();
  const bool changed = verify_sizes(open_list, areas_, 0, batch);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Verifying file sizes. One moment please...\n");

  EXPECT_TRUE(changed);
  EXPECT_EQ(size_column_of(open_list.list.entries[0]), "    9,999");
  EXPECT_EQ(size_column_of(open_list.list.entries[1]), "    2,000");
  EXPECT_EQ(size_column_of(open_list.list.entries[2]), "    5,000");
  EXPECT_EQ(size_column_of(open_list.list.entries[3]), "    0,030");
  EXPECT_EQ(open_list.view.selected, 3);
}

// A file found nowhere does not count as a change, and neither does a size that already agrees.
TEST_F(Verify, SilentPassWithNothingToCorrectReportsNoChange) {
  put_file("FILES/A.ZIP", 10);
  add_entry(entry_line("A.ZIP", "    0,010"));
  add_entry(entry_line("GONE.ZIP", "    5,000"));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(verify_sizes(open_list, areas_, 0, batch));
  // Ends the capture begun above; the text itself is checked in another test.
  testing::internal::GetCapturedStdout();
}

TEST_F(Verify, EmptyListIsLeftAlone) {
  testing::internal::CaptureStdout();
  EXPECT_FALSE(verify_sizes(open_list, areas_, 0, batch));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // The pass returns before it sets selected to last_entry, which is -1 for an empty list.
  EXPECT_EQ(open_list.view.selected, 0);
}

TEST_F(Verify, SilentPassShowsItsProgressWindow) {
  put_file("FILES/A.ZIP", 10);
  // Twelve entries make the last index 11, so the window has to show a number of two digits.
  for (int i = 0; i < 12; ++i) add_entry(entry_line("A.ZIP", "    0,001"));
  HeadlessConsole console;
  const Screen before = screen();
  EXPECT_TRUE(verify_sizes(open_list, areas_, 0, sysop));
  // The last picture shown: the window with the index of the last entry.
  const std::string row = screen_row_text(console->shown(), 12);
  // The 33 is in bytes: each border character takes three in UTF-8 and the 27 between them one
  // each, which makes 29 screen columns.
  EXPECT_EQ(row.substr(30, 33), "\u2502  Verify File:  11         \u2502") << row;
  EXPECT_EQ(screen_difference(screen(), before), "") << "the window is closed";
  for (const file_entry& e : open_list.list.entries) EXPECT_EQ(size_column_of(e), "    0,010");
}

// A.ZIP is not in the area's own directory, nor in CD1, the first directory FA1.TXT lists. The
// size 777 can therefore come only from CD2, the second.
TEST_F(Verify, SizeIsTakenFromTheFurtherDirectoryThatHoldsTheFile) {
  put_file("CD1/OTHER.ZIP", 5, 'D');
  put_file("CD2/A.ZIP", 777, 'D');
  AreaDir::write(dir.host("FA1.TXT"), "D:\\CD1\\\r\nD:\\CD2\\\r\n");
  add_entry(entry_line("A.ZIP", "    1,000"));
  testing::internal::CaptureStdout();
  EXPECT_TRUE(verify_sizes(open_list, areas_, 0, batch));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(size_column_of(open_list.list.entries[0]), "    0,777");
}

// None of the three files is in the area's own directory, so each lookup needs the locked FA1.TXT.
// B.ZIP does exist in CD1, yet it keeps 1,000 because the list was given up at GONE.ZIP. This
// rests on verify_sizes using one locator for the whole pass.
TEST_F(Verify, LockedFurtherListIsGivenUpForTheRestOfThePass) {
  put_file("CD1/B.ZIP", 5, 'D');
  AreaDir::write(dir.host("FA1.TXT"), "D:\\CD1\\\r\n");
  add_entry(entry_line("GONE.ZIP", "    1,000"));
  add_entry(entry_line("B.ZIP", "    1,000"));
  add_entry(entry_line("GONE2.ZIP", "    1,000"));
  test::LockHolder holder(dir.host("FA1.TXT"), test::LockHolder::Checks::quiet);
  ASSERT_TRUE(holder.locked());
  // Installed after the ASSERT above, which would leave the test without reaching
  // test_clock_remove.
  test_clock_install(1000000);
  {
    HeadlessConsole console;
    // One key breaks off the first countdown; a second countdown would run
    // out of keys.
    console->push_key(key::ESC);
    EXPECT_FALSE(verify_sizes(open_list, areas_, 0, sysop));
    // None left means the countdown did take the key, so the wait on the lock really took place.
    EXPECT_EQ(console->keys_left(), 0u);
  }
  test_clock_remove();
  EXPECT_EQ(size_column_of(open_list.list.entries[1]), "    1,000");
}

}  // namespace
}  // namespace koram
