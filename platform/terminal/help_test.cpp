/*
 * Runs the help window on a headless console and compares whole screen rows, borders and
 * attributes with the expected text. A test writes an index and a text file into a temporary
 * directory, opens the pair through the fixture and queues keys. help_show waits for keys, so a
 * test that wants to look at the screen lets the key script run dry, catches the exception and
 * reads what is still shown. Topics and window place outlive a call, so the fixture closes the
 * help before and after each test.
 */
#include "platform/terminal/help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/headless.h"
#include "platform/testing/screen_text.h"
#include "tests/support/recording_console.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

using test_support::blanks;
using test_support::repeat;
using test_support::TempDir;
// The width is counted in bytes, so s has to be plain ASCII and no longer than width: "View"
// padded to 50 gets 46 blanks.
std::string padded(std::string_view s, int width) {
  return std::string(s) + blanks(width - static_cast<int>(s.size()));
}

// Rows of the help window at row 2, column 14, 50 x 20 inside its double border.
std::string top_border() {
  // The title takes 15 columns and the 35 after it fill the inner width of 50; with two corners
  // and 14 blanks on each side the row is 80 columns.
  return blanks(14) + "╔[ ESC to quit ]" + repeat("═", 35) + "╗" + blanks(14);
}
std::string text_row(std::string_view text) {
  return blanks(14) + "║" + padded(text, 50) + "║" + blanks(14);
}
// keys has to fill exactly 14 columns, which with the 36 after it make the inner width of 50.
std::string bottom_border(std::string_view keys) {
  return blanks(14) + "╚" + std::string(keys) + repeat("═", 36) + "╝" + blanks(14);
}
// The mark names the keys that lead somewhere from the page shown. The shorter ones are filled up
// with border to 14 columns, the length of kMiddle, so that bottom_border can treat all four
// alike.
const std::string kFirst = "[ PGDN ]" + repeat("═", 6);
const std::string kMiddle = "[ PGUP, PGDN ]";
const std::string kLast = "[ PGUP ]" + repeat("═", 6);
const std::string kOnly = repeat("═", 14);

class HelpTest : public testing::Test {
 protected:
  void SetUp() override {
    dirs_ = {dir_.path()};
    help_close();
  }
  // Runs before the members are destroyed, so the text file is closed while its temporary
  // directory still exists.
  void TearDown() override { help_close(); }

  // A help pair whose topics begin at the offsets of their texts.
  void write_pair(const std::vector<std::pair<std::string, std::string>>& topics,
                  std::string_view ndx_extra = "") {
    std::string hlp, ndx(ndx_extra);
    for (const auto& [topic, text] : topics) {
      // The offset is the length of the text gathered so far, taken before this topic's own text
      // is added: the first topic gets 0, and one that follows kThreePages gets 69.
      ndx += topic + "\r\n" + std::to_string(hlp.size()) + "\r\n";
      hlp += text;
    }
    // The two names differ in case from each other, and open() asks for KORAM, so each test that
    // uses this pair also relies on matching without regard to case.
    dir_.write("koram.ndx", ndx);
    dir_.write("KORAM.HLP", hlp);
  }
  // Text begins on screen row 3 and the bottom border is on row 3 + height: row 23 for the usual
  // 20, row 6 for a height of 3.
  bool open(int height = 20) { return help_open(2, 14, 50, height, 0x17, "KORAM", dirs_); }

  // The screen as shown when the key script has run out inside help_show.
  const Screen& shown_at_end_of(std::string_view topic) {
    // Queued keys are used up first; the wait for one more then throws and leaves the page on the
    // screen. The result is a reference, so the tests finish with one screen before they show the
    // next topic.
    EXPECT_THROW(help_show(topic), OutOfKeys);
    return console->shown();
  }

  HeadlessConsole console;
  TempDir dir_{"koram-help"};
  // Searched in this order; a test that needs other directories replaces them before open().
  std::vector<std::string> dirs_;
};

// Two page marks make three pages, the fewest that include one with neighbours on both sides.
const std::string kThreePages =
    "Global line 1\r\nGlobal line 2\r\n.cp\r\nPage two\r\n.cp\r\nPage three\r\n*END*\r\n";

TEST_F(HelpTest, PagesWithTheirKeyMarks) {
  write_pair({{"%global functions%", kThreePages}, {"%single%", "One page\r\n*END*\r\n"}});
  ASSERT_TRUE(open());
  EXPECT_EQ(help_topic_count(), 2);

  // Each help_show starts at the topic's first page, so a case lists all the keys from there and
  // does not depend on the case before it.
  const struct {
    const char* what;
    std::vector<Key> keys;
    std::string first_row, keys_mark;
  } cases[] = {
      {"first page", {}, "Global line 1", kFirst},
      {"PgDn to a middle page", {key::PGDN}, "Page two", kMiddle},
      {"PgDn to the last page", {key::PGDN, key::PGDN}, "Page three", kLast},
      {"PgDn on the last page is ignored", {key::PGDN, key::PGDN, key::PGDN}, "Page three", kLast},
      {"PgUp goes back", {key::PGDN, key::PGDN, key::PGUP}, "Page two", kMiddle},
      {"PgUp on the first page is ignored", {key::PGUP}, "Global line 1", kFirst},
      {"other keys are ignored", {key::ENTER, key::DOWN}, "Global line 1", kFirst},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (Key k : c.keys) console->push_key(k);
    const Screen& s = shown_at_end_of("%global functions%");
    EXPECT_EQ(screen_row_text(s, 2), top_border());
    EXPECT_EQ(screen_row_text(s, 3), text_row(c.first_row));
    EXPECT_EQ(screen_row_text(s, 5), text_row(""));
    EXPECT_EQ(screen_row_text(s, 23), bottom_border(c.keys_mark));
  }
  const Screen& s = shown_at_end_of("%global functions%");
  EXPECT_EQ(screen_row_text(s, 4), text_row("Global line 2"));
  // The titles and marks are in the border colour made bright.
  EXPECT_EQ(screen_row_attrs(s, 2).substr(30, 15 * 2), repeat("1F", 15));
  // Attributes are two hex digits per column, so column n starts at 2n: 30 is column 15, the first
  // inside the left border, and 60 is column 30, the first after the title.
  EXPECT_EQ(screen_row_attrs(s, 2).substr(60, 4), "1717");
  EXPECT_EQ(screen_row_attrs(s, 23).substr(30, 14 * 2), repeat("1F", 14));
  EXPECT_EQ(screen_row_attrs(s, 3).substr(30, 4), "1717");

  EXPECT_EQ(screen_row_text(shown_at_end_of("%single%"), 23), bottom_border(kOnly));

  // A show that ends with Esc has to put back the text it covered, and has to use up both keys.
  const std::string before = screen_text();
  console->push_keys({key::PGDN, key::ESC});
  help_show("%global functions%");
  EXPECT_EQ(screen_text(), before);
  EXPECT_EQ(console->keys_left(), 0u);
}

// A request matches any topic that begins with it, and index order decides: the longer entry comes
// first and wins even over the exact "%view%".
TEST_F(HelpTest, FirstTopicInIndexOrderThatBeginsWithTheRequest) {
  write_pair(
      {{"%view% and more", "Longer entry\r\n*END*\r\n"}, {"%view%", "Exact entry\r\n*END*\r\n"}},
      "; lines that are no topic are ignored\r\n");
  ASSERT_TRUE(open());
  EXPECT_EQ(screen_row_text(shown_at_end_of("%view%"), 3), text_row("Longer entry"));
  EXPECT_EQ(screen_row_text(shown_at_end_of("%vi"), 3), text_row("Longer entry"));
  EXPECT_EQ(screen_row_text(shown_at_end_of("%view% and"), 3), text_row("Longer entry"));
}

// The split comes after 51 characters but the window shows 50, so the B and the F fall outside it.
// A line of exactly 51 leaves no empty row behind, which puts "next" directly below the E row.
TEST_F(HelpTest, LongLinesAreSplitAfter51Characters) {
  const std::string line60 = std::string(50, 'A') + "B" + std::string(9, 'C');
  const std::string line51 = std::string(50, 'E') + "F";
  write_pair({{"%long%", line60 + "\r\n" + line51 + "\r\nnext\r\n*END*\r\n"}});
  ASSERT_TRUE(open());
  const Screen& s = shown_at_end_of("%long%");
  EXPECT_EQ(screen_row_text(s, 3), text_row(std::string(50, 'A')));
  EXPECT_EQ(screen_row_text(s, 4), text_row(std::string(9, 'C')));
  EXPECT_EQ(screen_row_text(s, 5), text_row(std::string(50, 'E')));
  EXPECT_EQ(screen_row_text(s, 6), text_row("next"));
}

// With a height of 3 the fourth row moves to a second page although the text has no page mark
// there.
TEST_F(HelpTest, PageFullerThanTheWindowGoesOnOnTheNextPage) {
  write_pair({{"%tall%", "r1\r\nr2\r\nr3\r\nr4\r\n*END*\r\n"},
              {"%even%", "r1\r\nr2\r\nr3\r\n.cp\r\n*END*\r\n"}});
  ASSERT_TRUE(open(3));
  auto bottom = [](std::string_view keys) {
    return blanks(14) + "╚" + std::string(keys) + repeat("═", 36) + "╝" + blanks(14);
  };
  const Screen& first = shown_at_end_of("%tall%");
  EXPECT_EQ(screen_row_text(first, 5), text_row("r3"));
  EXPECT_EQ(screen_row_text(first, 6), bottom(kFirst));
  // The next show begins at the first page again, so PgDn is needed to reach r4.
  console->push_key(key::PGDN);
  const Screen& second = shown_at_end_of("%tall%");
  EXPECT_EQ(screen_row_text(second, 3), text_row("r4"));
  EXPECT_EQ(screen_row_text(second, 4), text_row(""));
  EXPECT_EQ(screen_row_text(second, 6), bottom(kLast));
  // A page mark right before the end starts no empty page.
  EXPECT_EQ(screen_row_text(shown_at_end_of("%even%"), 6), bottom(kOnly));
}

TEST_F(HelpTest, UnknownTopicSaysSorry) {
  write_pair({{"%view%", "View\r\n*END*\r\n"}});
  ASSERT_TRUE(open());
  const Screen& s = shown_at_end_of("%nothing%");
  EXPECT_EQ(screen_row_text(s, 2), top_border());
  EXPECT_EQ(screen_row_text(s, 3), text_row(" Sorry... No info on %nothing%"));
  EXPECT_EQ(screen_row_text(s, 4), text_row(" Press any key to continue..."));
  EXPECT_EQ(screen_row_text(s, 23), blanks(14) + "╚" + repeat("═", 50) + "╝" + blanks(14));
  // Enter, which a page of text ignores, is enough to leave the message.
  console->push_key(key::ENTER);
  help_show("%nothing%");
  EXPECT_EQ(console->keys_left(), 0u);
}

TEST_F(HelpTest, MissingIndexIsReportedOnThePlainScreen) {
  // Queued before open() because help_open itself waits for a key when it finds no index.
  console->push_key(key::ENTER);
  EXPECT_FALSE(open());
  EXPECT_EQ(console->keys_left(), 0u);
  EXPECT_EQ(row_text(0), padded("Can't find index file", 80));
  EXPECT_EQ(row_text(1), padded("Press any key to continue...", 80));
  EXPECT_EQ(help_topic_count(), 0);
  EXPECT_EQ(screen_row_text(shown_at_end_of("%view%"), 3), text_row(" Sorry... No info on %view%"));
}

TEST_F(HelpTest, MissingIndexWithoutAConsoleDoesNotWait) {
  console_stop();
  // Capturing starts after the console has stopped, so just the lines printed by help_open are
  // compared.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(open());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Can't find index file\nPress any key to continue...\n");
}

TEST_F(HelpTest, IndexFoundInTheSecondDirectory) {
  write_pair({{"%view%", "From the data directory\r\n*END*\r\n"}});
  // The first directory exists but holds no index, so the search has to go on, and the text file
  // has to come from the second one too.
  dirs_ = {dir_ / "empty", dir_.path()};
  dir_.mkdir("empty");
  ASSERT_TRUE(open());
  EXPECT_EQ(screen_row_text(shown_at_end_of("%view%"), 3), text_row("From the data directory"));
}

// Opening succeeds because the index alone decides it; the missing text file shows up when a topic
// is asked for, with the system's own error text on the second row.
TEST_F(HelpTest, MissingTextFileIsNamed) {
  dir_.write("KORAM.NDX", "%view%\r\n0\r\n");
  ASSERT_TRUE(open());
  const Screen& s = shown_at_end_of("%view%");
  EXPECT_EQ(screen_row_text(s, 3), text_row(" Can't open KORAM.HLP"));
  EXPECT_EQ(screen_row_text(s, 4), text_row(" No such file or directory"));
}

TEST_F(HelpTest, IndexKeepsAtMost255TopicsAndSkipsTopicsWithoutOffset) {
  std::string ndx = "%no offset%\r\nnot a number\r\n";
  // The 300 topics go past the limit of 255 and end their lines with a bare LF. No topic is shown,
  // so offsets beyond the ten bytes of text do not matter.
  for (int i = 0; i < 300; ++i) ndx += "%t" + std::to_string(i) + "%\n" + std::to_string(i) + "\n";
  dir_.write("KORAM.NDX", ndx);
  dir_.write("KORAM.HLP", "x\r\n*END*\r\n");
  ASSERT_TRUE(open());
  EXPECT_EQ(help_topic_count(), 255);
}

}  // namespace
}  // namespace koram
