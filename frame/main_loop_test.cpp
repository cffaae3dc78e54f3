/*
 * Drives main_loop with scripted keys over a BBS directory of three areas and checks the exit
 * code, the screens and the files left behind. Each test queues its whole run of keys, down to
 * those that end the loop, and then looks at screens by key number: at_key(n) is the screen as it
 * stood when key n, counted from 0, was read. A key added to or taken from a script therefore
 * shifts the numbers used after it.
 */
#include "frame/main_loop.h"

#include <gtest/gtest.h>

#include <string>

#include "areas/area_table.h"
#include "areas/bbs_location.h"
#include "config/configuration.h"
#include "platform/terminal/keys.h"
#include "platform/testing/screen_text.h"
#include "tests/file_ops/kept_fixture.h"
#include "tests/frame/bbs_fixture.h"
#include "tests/support/recording_console.h"

namespace koram {
namespace {

using test::BbsFixture;
using test::entry_line;
using test_support::cells;
using test_support::RecordingConsole;
using test_support::whole_screen;

using test_support::k;

class MainLoop : public ::testing::Test {
 protected:
  // main_loop does not load the table before its first menu, so it is loaded here. No KORAM.DAT is
  // saved: a test that needs one writes it itself.
  void SetUp() override {
    default_configuration(config);
    for (int n = 1; n <= 3; ++n) {
      bbs_.add_area("Area " + std::to_string(n),
                    entry_line("FILE" + std::to_string(n) + ".ZIP", "1,234", "01-02-93",
                               "File of area " + std::to_string(n)));
    }
    work.areas.location = BbsFixture::location();
    work.areas.load(false);
  }

  // Runs the loop until it ends the program; answers the exit code.
  int run(std::initializer_list<Key> keys) {
    // These go behind any keys a test has queued already, as the BBS directory test does.
    console_->push_keys(keys);
    // Not a code the tests expect, so a run that throws fails the comparison of the code too.
    int code = -100;
    try {
      code = main_loop(work);
    } catch (const OutOfKeys&) {
      ADD_FAILURE() << "out of keys; the screen at the last key read:\n"
                    << whole_screen(console_.at_key(console_.keys_read() - 1));
    }
    // Keys left over mean that the loop ended sooner than the script supposed.
    EXPECT_EQ(console_->keys_left(), 0u) << "keys left unread";
    return code;
  }
  // The area highlighted on a screen of the main menu (its number), or 0.
  static int highlighted(const Screen& s) {
    // The areas are listed from row 4 on, the number in three cells from column 1; std::stoi skips
    // the blanks before it, so "  2" gives 2.
    for (int r = 4; r <= 18; ++r) {
      if (s.at(r, 1).attr == colour_list_hilite()) return std::stoi(cells(s, r, 1, 3));
    }
    return 0;
  }

  // Members are destroyed in reverse order, so work goes first, while the console and the BBS
  // directory still exist.
  BbsFixture bbs_;
  RecordingConsole console_;
  Workspace work;
};

// Esc brings up the quit question, and Enter takes its default, yes.
TEST_F(MainLoop, QuitEndsTheProgramWithCodeZero) { EXPECT_EQ(run({key::ESC, key::ENTER}), 0); }

TEST_F(MainLoop, AreaIsVisitedAndTheMenuComesBackOnTheSameArea) {
  EXPECT_EQ(run({key::DOWN, key::ENTER, key::ESC, key::ESC, key::ENTER}), 0);
  // Key 1 is the Enter that opens area 2, key 2 the Esc read inside it, and key 3 the first key
  // read by the menu again.
  const Screen& visit = console_.at_key(2);
  EXPECT_NE(whole_screen(visit).find("FILE2.ZIP"), std::string::npos) << whole_screen(visit);
  EXPECT_EQ(whole_screen(visit).find("KOFILES Headers"), std::string::npos);
  const Screen& back = console_.at_key(3);
  EXPECT_EQ(highlighted(back), 2) << whole_screen(back);
  EXPECT_EQ(whole_screen(back), whole_screen(console_.at_key(1)));
}

TEST_F(MainLoop, AreasAddedInTheAreaEditorAreOnTheMenu) {
  // E, then A and the save on leaving: the menu reads the areas again.
  EXPECT_EQ(run({key::DOWN, k('E'), k('A'), key::ESC, key::ENTER, key::ESC, key::ENTER}), 0);
  // Three areas fill rows 4 to 6, so row 7 is blank until a fourth is added.
  EXPECT_EQ(cells(console_.at_key(1), 7, 1, 10), "          ");
  EXPECT_NE(whole_screen(console_.at_key(2)).find("Area Description: Area 1"), std::string::npos);
  const Screen& after = console_.at_key(5);
  EXPECT_EQ(cells(after, 7, 1, 24), "  4. Untitled File Area ");
  // Down had moved the highlight to area 2; after the reload it is on the first area again.
  EXPECT_EQ(highlighted(after), 1);
}

TEST_F(MainLoop, BbsDirectoryCommandChangesTheDirectory) {
  bbs_.write(bbs_.root() / "NEW" / "KONODE.DAT",
             BbsFixture::read(bbs_.root() / "BBS" / "KONODE.DAT"));
  // Cut to a single record, so that the new directory can be told from the old one by its number
  // of areas.
  bbs_.write(bbs_.root() / "NEW" / "KOFAREA.DAT",
             BbsFixture::read(bbs_.root() / "BBS" / "KOFAREA.DAT").substr(0, AREA_RECORD_SIZE));
  console_->push_key(k('b'));
  // Empties the field of the directory offered before the new one is typed; the text goes in in
  // lower case and with no backslash at the end, and comes out as C:\NEW\.
  for (int i = 0; i < 8; ++i) console_->push_key(key::DEL);
  console_->push_text("c:\\new\r");
  EXPECT_EQ(run({key::ESC, key::ENTER}), 0);
  // The last two keys are the Esc and Enter that quit, so this is the menu as it stood at that
  // Esc.
  const Screen& after = console_.at_key(console_.keys_read() - 2);
  EXPECT_NE(screen_row_text(after, 3).find("[ C:\\NEW\\ ]"), std::string::npos);
  EXPECT_EQ(cells(after, 5, 1, 10), "          ");
  EXPECT_EQ(work.areas.location.bbs_dir, "C:\\NEW\\");
}

TEST_F(MainLoop, ConfigureReadsTheConfigurationAndTheAreasAgain) {
  default_configuration(config);
  set_field_text(config.bbs_directory, "C:\\BBS\\");
  int err = 0;
  // Without a saved KORAM.DAT the loop would end with code 1 on leaving the configuration, as the
  // next test shows.
  ASSERT_TRUE(save_configuration(err)) << err;
  // As if set by /DIR=: the stored directory replaces it.
  work.areas.location.bbs_dir = "C:\\ELSEWHERE\\";
  EXPECT_EQ(run({k('c'), key::ESC, key::ESC, key::ENTER}), 0);
  EXPECT_NE(screen_row_text(console_.at_key(0), 3).find("[ C:\\ELSEWHERE\\ ]"), std::string::npos);
  EXPECT_NE(whole_screen(console_.at_key(1)).find("CONFIGURATION"), std::string::npos);
  EXPECT_NE(screen_row_text(console_.at_key(2), 3).find("[ C:\\BBS\\ ]"), std::string::npos);
}

TEST_F(MainLoop, ConfigureWithoutKoramDatEndsWithCodeOne) {
  // The Enter answers the error message and not the quit question: the loop ends by its code,
  // without another menu.
  EXPECT_EQ(run({k('c'), key::ESC, key::ENTER}), 1);
  const std::string shown = whole_screen(console_.at_key(2));
  EXPECT_NE(shown.find("Error reading KORAM.DAT"), std::string::npos) << shown;
}

// U, and KOFAREA.DAT as it stood with one area restored: the menu reads the
// areas again and shows that one only.
TEST_F(MainLoop, AreasRestoredFromTheHistoryAreOnTheMenu) {
  const std::string three = BbsFixture::read(bbs_.root() / "BBS/KOFAREA.DAT");
  test::KeptFixture kept(bbs_);
  // The first 256 bytes hold one area record, so the kept copy differs from the file in place by
  // two areas.
  kept.keep("BBS/KOFAREA.DAT", three.substr(0, 256), test::replaced_item({}, 100, "area editor"));
  EXPECT_EQ(run({k('U'), key::ENTER, k('y'), k('x'), key::ESC, key::ESC, key::ENTER}), 0);
  EXPECT_EQ(BbsFixture::read(bbs_.root() / "BBS/KOFAREA.DAT"), three.substr(0, 256));
  EXPECT_EQ(work.areas.count(), 1);
  // Keys 0 to 4 open the history, restore the file and leave again; key 5 is the first that the
  // menu reads afterwards.
  const std::string menu = whole_screen(console_.at_key(5));
  EXPECT_NE(menu.find("  1. Area 1"), std::string::npos) << menu;
  EXPECT_EQ(menu.find("  2. Area 2"), std::string::npos) << menu;
}

}  // namespace
}  // namespace koram
