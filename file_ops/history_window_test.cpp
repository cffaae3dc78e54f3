/*
 * Drives the history window with scripted keys against a small BBS on disk with two areas and two
 * kept items. The tests compare the screen at each key, the files afterwards, what the history
 * still holds and the flags returned. One test calls history_row directly to fix the column
 * layout. The item times decide the order of the rows, and so which item Enter hits.
 */
#include "file_ops/history_window.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "areas/area_table.h"
#include "config/configuration.h"
#include "platform/terminal/keys.h"
#include "platform/testing/headless.h"
#include "platform/testing/screen_text.h"
#include "tests/file_ops/kept_fixture.h"
#include "tests/frame/bbs_fixture.h"
#include "tests/support/recording_console.h"

namespace koram {
namespace {

using test::BbsFixture;
using test::deleted_item;
using test::entry_line;
using test::KeptFixture;
using test::replaced_item;
using test_support::framed;
using test_support::RecordingConsole;
using test_support::whole_screen;

Key ch(char c) { return HeadlessBackend::key_for_char(static_cast<unsigned char>(c)); }

class HistoryWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Makes the C library take up the TZ value that tz_ has set, so the times in the rows are UTC
    // wherever the test runs.
    tzset();
    default_configuration(config);
    bbs_.add_area("First", list1_);
    bbs_.add_area("Second", list2_);
    areas_.location = BbsFixture::location();
    ASSERT_EQ(areas_.load(true), 0);
    // Kept at time 2000 and the list below at 3000, so the list is the first row and B.ZIP the
    // second.
    b_zip_ = kept_.keep("AREA2/B.ZIP", "bytes of B", deleted_item(2, {b_line_}, 2000));
    list1_item_ = kept_.keep("AREA1/KOFILES.BBS", "old list", replaced_item(1, 3000, "/SF1"));
  }

  // Every key must be used up, which catches a question that was not asked or a window that closed
  // early.
  HistoryRestored run(std::initializer_list<Key> keys) {
    console_->push_keys(keys);
    const HistoryRestored r = show_history(areas_);
    EXPECT_EQ(console_->keys_left(), 0u);
    return r;
  }
  // The index counts from 0 over the keys read: shown(2) is the screen that the third key
  // answered.
  std::string shown(std::size_t key) const { return whole_screen(console_.at_key(key)); }

  // Members are built in the order they are declared, so the time zone is set before the others
  // exist, and bbs_ is ready when kept_ takes it.
  test_support::ScopedEnv tz_{"TZ", "UTC"};
  BbsFixture bbs_;
  KeptFixture kept_{bbs_};
  AreaTable areas_;
  RecordingConsole console_;
  const std::string list1_ = entry_line("A.ZIP", "0,001", "01-01-95", "A");
  const std::string list2_ = entry_line("C.ZIP", "0,001", "01-01-95", "C");
  // Has no line end; the test that restores B.ZIP adds the one it expects in the list.
  const std::string b_line_ = test_support::first_line("B.ZIP", "0,010", "02-03-01", "Bee");
  KeptItem b_zip_, list1_item_;
};

TEST_F(HistoryWindow, ARowShowsIdTimeAreaPathSizeAndAction) {
  KeptItem item = replaced_item({}, 3000, "move from area 12");
  item.id = "17";
  item.dos_path = "C:\\BBS\\KOFAREA.DAT";
  item.size = 123456;
  // 4 + 16 + 3 + 24 + 10 + 16 columns, one blank between: 78.
  EXPECT_EQ(history_row(item), std::string("  17 1970-01-01 00:50   - ") +
                                   "C:\\BBS\\KOFAREA.DAT      " + "     123456 " +
                                   "move from area 1");
  // A long path shows its end.
  item.dos_path = "C:\\FILES\\GAMES\\ADVENTURE\\OLD\\KOFILES.BBS";
  // The path starts at column 26: the widths 4, 16 and 3 with a blank after each.
  EXPECT_EQ(history_row(item).substr(26, 24), "...NTURE\\OLD\\KOFILES.BBS");
}

TEST_F(HistoryWindow, EnterRestoresTheHighlightedItemAfterTheQuestion) {
  // Down moves to B.ZIP, Enter asks, y accepts, x closes the message and Esc leaves. The screens
  // at keys 2, 3 and 4 are thus the question, the result and the window drawn again.
  const HistoryRestored r = run({key::DOWN, key::ENTER, ch('y'), ch('x'), key::ESC});
  EXPECT_FALSE(r.settings);
  EXPECT_FALSE(r.area_file);

  // Newest first, the first highlighted, over the area list.
  const Screen& first = console_.at_key(0);
  EXPECT_NE(screen_row_text(first, 3).find("[ History: kept lists and deleted files ]"),
            std::string::npos);
  EXPECT_EQ(screen_row_text(first, 4), framed(history_row(list1_item_)));
  EXPECT_EQ(screen_row_text(first, 5), framed(history_row(b_zip_)));
  EXPECT_EQ(test_support::attrs(first, 4, 1, 78), test_support::hex(colour_list_hilite(), 78));
  EXPECT_EQ(test_support::attrs(first, 5, 1, 78), test_support::hex(colour_list_normal(), 78));
  // The frame starts on row 3 and holds 15 rows, so its bottom edge is row 19.
  EXPECT_NE(screen_row_text(first, 19).find("[ Enter=Restore  Esc=Exit ]"), std::string::npos);

  EXPECT_NE(shown(2).find("Restore C:\\AREA2\\B.ZIP? [y/N]"), std::string::npos) << shown(2);
  EXPECT_NE(shown(3).find("C:\\AREA2\\B.ZIP"), std::string::npos) << shown(3);
  EXPECT_NE(shown(3).find("Restored"), std::string::npos) << shown(3);
  // B.ZIP has left the history; the highlight stays on its row.
  const Screen& after = console_.at_key(4);
  EXPECT_EQ(screen_row_text(after, 4), framed(history_row(list1_item_)));
  EXPECT_EQ(screen_row_text(after, 5), framed(""));
  // One item is left, so the highlight that was on the second row is now on the first.
  EXPECT_EQ(test_support::attrs(after, 4, 1, 78), test_support::hex(colour_list_hilite(), 78));

  EXPECT_EQ(BbsFixture::read(bbs_.root() / "AREA2/B.ZIP"), "bytes of B");
  // The entry returns as the first line of area 2's list, ahead of C.ZIP, and the list ends with
  // \x1A.
  EXPECT_EQ(BbsFixture::read(bbs_.list_path(2)), b_line_ + "\r\n" + list2_ + "\x1A");
  EXPECT_FALSE(kept_.history().item(b_zip_.id));
}

TEST_F(HistoryWindow, AnswerNoRestoresNothing) {
  run({key::ENTER, ch('n'), key::ESC});
  EXPECT_NE(shown(1).find("Restore C:\\AREA1\\KOFILES.BBS? [y/N]"), std::string::npos);
  // The list still matches its first content exactly, so a refused restore does not write it.
  EXPECT_EQ(BbsFixture::read(bbs_.list_path(1)), list1_);
  EXPECT_EQ(kept_.history().items().size(), 2u);
  // The window is gone again.
  EXPECT_EQ(screen_row_text(screen(), 4), std::string(80, ' '));
}

TEST_F(HistoryWindow, RestoringKofareaDatAsksForTheAreasToBeReadAgain) {
  // Time 4000 makes this the newest item, so Enter hits it without moving. It is kept without an
  // area, which the check for program files requires.
  kept_.keep("BBS/KOFAREA.DAT", BbsFixture::read(bbs_.root() / "BBS/KOFAREA.DAT"),
             replaced_item({}, 4000, "area editor"));
  const HistoryRestored r = run({key::ENTER, ch('y'), ch('x'), key::ESC});
  EXPECT_TRUE(r.area_file);
  EXPECT_FALSE(r.settings);
}

}  // namespace
}  // namespace koram
