/*
 * Checks the standard header block on two levels: the exact text and widths of its eleven lines,
 * and what make_header does to a list that already has a header. Expected lines are put together
 * by small helpers here and compared whole. The HeaderTest cases work on the areas of their
 * fixture, and the last of them also follows a refusal into the error log.
 */
#include "file_list/header.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "areas/area_table.h"
#include "config/configuration.h"
#include "file_list/file_list.h"
#include "file_list/list_reader.h"
#include "platform/files/file_actions.h"
#include "platform/files/text_reader.h"
#include "platform/machine/clock.h"
#include "platform/testing/headless.h"
#include "tests/file_list/file_list_fixture.h"
#include "tests/support/recording_console.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

// The reporters of a batch run and of the screen.
BatchReporter batch;
ScreenReporter sysop;

using test_support::read_file;
using test_support::TempCwd;

using test_support::blanks;
// 76 characters and two corners make 78, and the newline 79, the size the width test asks of the
// box's lines.
std::string bar(char left, char right) { return left + std::string(76, '\xCD') + right + "\n"; }
std::string boxed(const std::string& inside) { return "\xB3" + inside + "\xB3\n"; }

// Takes the year and month as people write them; tm counts from 1900 and from 0.
std::tm day(int year, int month, int mday) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = mday;
  return t;
}

TEST(StandardHeader, TheElevenLines) {
  // An odd remainder puts the extra blank behind the text: "Utilities" has 9 letters and leaves 67
  // blanks, 33 before and 34 after. The area number is padded to four places, so 7 is followed by
  // three blanks.
  std::vector<std::string> want = {
      bar('\xD5', '\xB8'),
      boxed(blanks(33) + "Utilities" + blanks(34)),
      boxed(blanks(31) + "File Area # 7   " + blanks(29)),
      bar('\xC6', '\xB5'),
      boxed(blanks(17) + "Number of Files: 0     Number of Bytes: 0" + blanks(18)),
      bar('\xC6', '\xB5'),
      boxed(blanks(14) + "CD-ROM Area: FALSE      Last Updated: 03/07/94" + blanks(16)),
      bar('\xC6', '\xB5'),
      boxed("FILENAME       SIZE     DATE    FILE DESCRIPTION" + blanks(28)),
      bar('\xD4', '\xBE'),
      "\n",
  };
  EXPECT_EQ(standard_header("Utilities", 7, false, 0, "0", day(1994, 3, 7)), want);
}

TEST(StandardHeader, WidthsStayWhateverTheTexts) {
  // Texts that fill their room: a description of exactly 76 characters, a four-digit area number
  // and long counts. The counts line is 56 characters, which leaves 10 blanks on either side.
  std::vector<std::string> h =
      standard_header(std::string(76, 'D'), 9041, true, 13100, "1234,567,890", day(2026, 12, 31));
  ASSERT_EQ(h.size(), 11u);
  // The eleventh line is left out, being a newline alone.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(h[i].size(), 79u) << i;
  EXPECT_EQ(h[1], boxed(std::string(76, 'D')));
  EXPECT_EQ(h[2], boxed(blanks(31) + "File Area # 9041" + blanks(29)));
  EXPECT_EQ(h[4], boxed(blanks(10) + "Number of Files: 13100     Number of Bytes: 1234,567,890" +
                        blanks(10)));
  EXPECT_EQ(h[6],
            boxed(blanks(14) + "CD-ROM Area: TRUE       Last Updated: 12/31/26" + blanks(16)));
  // A description of 80 characters (an external area) is cut to 76.
  EXPECT_EQ(standard_header(std::string(76, 'E') + "XXXX", 1, false, 0, "0", day(2000, 1, 1))[1],
            boxed(std::string(76, 'E')));
}

class HeaderTest : public test::ThreeAreas {};

TEST_F(HeaderTest, MakeHeaderReplacesTheBlockAndTwiceGivesTheSameLines) {
  open_list.list.header.lines = {"Old header\n", "more\n"};
  // With an entry in the list make_header replaces any header; without it this old one, which is
  // not the standard box, would be kept and the call would fail.
  open_list.list.entries.emplace_back("A.ZIP\n");
  ASSERT_TRUE(make_header(open_list.list, areas_, 1, 1, "1,234").reported(sysop));
  // Index 1 is shown as area number 2.
  std::vector<std::string> want = standard_header("Outside", 2, true, 1, "1,234", local_now());
  EXPECT_EQ(open_list.list.header.lines, want);
  // The index of the last of the eleven lines, counted from 0.
  EXPECT_EQ(open_list.list.header.last_header_line(), 10);
  ASSERT_TRUE(make_header(open_list.list, areas_, 1, 1, "1,234").reported(sysop));
  EXPECT_EQ(open_list.list.header.lines, want);
  EXPECT_EQ(open_list.list.last_entry(), 0);
}

TEST_F(HeaderTest, AListWithoutEntriesKeepsAHeaderBlockKoramDidNotWrite) {
  // The log is looked for under a relative name, so the test runs in a directory of its own.
  TempCwd dir;
  // Another BBS program's FILES.BBS: names and descriptions, no size or date
  // columns, so all of it reads as the header block.
  std::string files_bbs;
  for (int i = 0; i < 40; ++i)
    files_bbs +=
        "FILE" + std::to_string(i) + ".ZIP  Description of file " + std::to_string(i) + "\r\n";
  const std::vector<std::string> standard =
      standard_header("Utilities", 1, false, 0, "0", local_now());
  std::string standard_text;
  for (const std::string& l : standard) standard_text += l;
  struct Case {
    const char* what;
    std::string bytes;
    bool written;
  } cases[] = {
      {"another layout", files_bbs, false},
      {"an empty list", "", true},
      {"a standard header alone", to_dos_text(standard_text), true},
  };
  for (const Case& c : cases) {
    FileList list;
    ASSERT_TRUE(read_file_list(c.bytes, list).ok) << c.what;
    // Kept to show that a refusal leaves the header lines as they were read.
    const std::vector<std::string> before = list.header.lines;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(make_header(list, areas_, 0, 0, "0").reported(batch), c.written) << c.what;
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(list.header.lines, c.written ? standard : before) << c.what;
    // The refusal is logged with the list's path.
    EXPECT_EQ(file_exists("koram.err"), !c.written) << c.what;
    if (!c.written) {
      // The path must end its line in the log, with the message on the next.
      EXPECT_NE(read_file("koram.err").find("KOFILES.BBS\r\nNo file entries: header not written"),
                std::string::npos);
    }
    // Clears the log for the next case, whose check of whether the file exists would otherwise see
    // this one's.
    std::filesystem::remove("koram.err");
  }
}

}  // namespace
}  // namespace koram
