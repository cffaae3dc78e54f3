/*
 * Drives the main menu and the BBS Directory command with scripted keys and compares what the
 * screen showed, what was answered and what the lists on disk hold. Keys are queued first, the
 * command runs until it returns, and the screens recorded at each key read are then looked up by
 * index, counting from 0. PAUSE entries are not counted in that index. One fixture holds an area
 * table made in memory; a second builds on it with six real lists, for commands that read or write
 * files. Both work on the one global configuration, which is reset before each test.
 */
#include "frame/main_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "areas/area_table.h"
#include "areas/bbs_location.h"
#include "config/configuration.h"
#include "platform/terminal/keys.h"
#include "platform/testing/screen_text.h"
#include "tests/areas/area_fixture.h"
#include "tests/frame/bbs_fixture.h"
#include "tests/support/recording_console.h"

namespace koram {
namespace {

using test::BbsFixture;
using test::entry_line;
using test_support::attrs;
using test_support::cells;
using test_support::hex;
using test_support::RecordingConsole;
using test_support::repeat;
using test_support::whole_screen;

// No key is waiting while the run before it goes on.
constexpr Key PAUSE = HeadlessBackend::PAUSE;

using test_support::k;

// An 80-column row with texts placed at their columns.
std::string row_with(std::initializer_list<std::pair<int, std::string>> pieces) {
  // Byte positions stand for columns here, so the texts must be plain ASCII. A text at column 59
  // has 21 columns left; a longer one would make the row longer than 80 and the comparison would
  // fail.
  std::string row(80, ' ');
  for (const auto& [col, text] : pieces)
    row.replace(static_cast<std::size_t>(col), text.size(), text);
  return row;
}

bool shown_anywhere(const std::vector<Screen>& screens, const std::string& text) {
  for (const Screen& s : screens) {
    if (whole_screen(s).find(text) != std::string::npos) return true;
  }
  return false;
}

// Two entries out of name order and one line of header.
std::string sample_list(const std::string& tag) {
  return "Area " + tag + " files\r\n" +
         entry_line("ZEBRA.ZIP", "1,234", "01-02-93", "Zebra " + tag) +
         entry_line("APPLE.ZIP", "0,512", "03-04-94", "Apple " + tag);
}

// The menu answers only when a key makes it leave, so each script must end with such a key, mostly
// k('c') for the configuration.
class MainMenu : public ::testing::Test {
 protected:
  void SetUp() override { default_configuration(config); }
  // Fills the table without writing any list, which is enough for tests whose keys start no job on
  // the areas.
  void set_area_count(int n) { work.areas = test::numbered_areas(n, "C:\\NOWHERE\\"); }

  // Adds the keys to those already queued, so a test may push text before calling it. A script
  // that is too short fails with the last screen shown and throws on, which ends the test; one
  // that is too long fails because keys are left over.
  int run(std::initializer_list<Key> keys) {
    console_->push_keys(keys);
    int result = 0;
    try {
      result = main_menu(work);
    } catch (const OutOfKeys&) {
      ADD_FAILURE() << "out of keys; the screen at the last key read:\n"
                    << whole_screen(console_.at_key(console_.keys_read() - 1));
      throw;
    }
    EXPECT_EQ(console_->keys_left(), 0u) << "keys left unread";
    return result;
  }

  RecordingConsole console_;
  Workspace work;
};

TEST_F(MainMenu, ShowsBannerAreaListAndCommandBar) {
  set_area_count(2);
  work.areas.location.bbs_dir = "C:\\BBS\\";
  EXPECT_EQ(run({k('c')}), MENU_CONFIGURE);
  // The screen as it stood when the menu read its first key, before the c took effect.
  const Screen& s = console_.at_key(0);
  const std::string pad(17, ' ');
  const std::string banner[3] = {
      "║ ╔═╝  ╔═════╗        ╔═════╗  ╔═════╗  ╔╗   ╔╗",
      "╠═╣    ║     ║  ════  ╠═══╦═╝  ╠═════╣  ║╚╗ ╔╝║",
      "║ ╚═╗  ╚═════╝        ║   ╚═╗  ║     ║  ║ ╚═╝ ║",
  };
  // The banner is 47 columns wide from column 17, which leaves 16 blanks. The width is written out
  // because size() would count the bytes of the line-drawing characters, not their columns.
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(screen_row_text(s, r), pad + banner[r] + std::string(80 - 17 - 47, ' ')) << r;
    EXPECT_EQ(screen_row_attrs(s, r), repeat("0D", 80)) << r;
  }
  EXPECT_TRUE(screen_row_text(s, 3).starts_with("┌───"));
  EXPECT_NE(screen_row_text(s, 3).find("[ C:\\BBS\\ ]"), std::string::npos);
  // cells gives the raw screen bytes, so the frame is one code page 437 byte here, while
  // screen_row_text above gives it as the character itself.
  EXPECT_EQ(cells(s, 4, 0, 16), "\xB3  1. Area 1    ");
  EXPECT_TRUE(screen_row_text(s, 19).starts_with("└───"));

  EXPECT_EQ(screen_row_text(s, 20),
            row_with({{1, "[ Alt-H=HELP ]"}, {19, "Configure KO-RAM"}, {39, "KOFILES Headers"}}));
  EXPECT_EQ(screen_row_text(s, 21),
            row_with({{19, "BBS Directory"}, {39, "Sort files"}, {59, "Undo from history"}}));
  EXPECT_EQ(screen_row_text(s, 22), row_with({{19, "Edit KOFAREA.DAT"}, {39, "Text search"}}));
  EXPECT_EQ(screen_row_text(s, 23), row_with({{19, "Lists for callers"}, {39, "Verify sizes"}}));
  // Hot letters bright white, the rest light grey.
  EXPECT_EQ(screen_row_attrs(s, 20), repeat("07", 3) + repeat("0F", 5) + repeat("07", 11) + "0F" +
                                         repeat("07", 27) + "0F" + repeat("07", 32));
  EXPECT_EQ(screen_row_attrs(s, 21), repeat("07", 19) + "0F" + repeat("07", 19) + "0F" +
                                         repeat("07", 19) + "0F" + repeat("07", 20));
  EXPECT_EQ(screen_row_attrs(s, 22),
            repeat("07", 19) + "0F" + repeat("07", 19) + "0F" + repeat("07", 40));
  EXPECT_EQ(screen_row_attrs(s, 23), screen_row_attrs(s, 22));

  // Leaving the menu closes the banner and the bar again.
  EXPECT_EQ(screen_row_text(screen(), 0), std::string(80, ' '));
  EXPECT_EQ(screen_row_text(screen(), 20), std::string(80, ' '));
}

TEST_F(MainMenu, LettersThatLeaveTheMenu) {
  set_area_count(2);
  const struct {
    char letter;
    int result;
  } cases[] = {{'C', MENU_CONFIGURE},     {'c', MENU_CONFIGURE},  {'B', MENU_BBS_DIRECTORY},
               {'b', MENU_BBS_DIRECTORY}, {'E', MENU_EDIT_AREAS}, {'e', MENU_EDIT_AREAS},
               {'U', MENU_HISTORY},       {'u', MENU_HISTORY}};
  // Each letter is the only key of its run, so a question asked before leaving would run out of
  // keys.
  for (const auto& c : cases) EXPECT_EQ(run({k(c.letter)}), c.result) << c.letter;
}

TEST_F(MainMenu, QuitQuestionKeepsTheMenuOnEscAndNo) {
  set_area_count(5);
  // Counted from 0, the menu reads keys 1, 3, 5 and 7 and the question reads 2, 4 and 6: N, n and
  // Esc all mean no.
  EXPECT_EQ(run({key::DOWN, key::ESC, k('N'), key::ESC, k('n'), key::ESC, key::ESC, k('c')}),
            MENU_CONFIGURE);
  const Screen& asked = console_.at_key(2);
  EXPECT_EQ(cells(asked, 12, 18, 38), "  Quit! Are you sure? [Y/n]" + std::string(11, ' '));
  EXPECT_EQ(cells(asked, 10, 17, 1), "\xDA");
  EXPECT_EQ(attrs(asked, 12, 18, 38), repeat(hex(colour_error()), 38));
  // After each no the question is gone and area 2 is still highlighted.
  for (std::size_t i : {3u, 5u, 7u}) {
    EXPECT_EQ(whole_screen(console_.at_key(i)), whole_screen(console_.at_key(1))) << i;
  }
  // The selection counts from 0, so the single Down at the start gives 1, and no answer to the
  // question has moved it.
  EXPECT_EQ(work.areas.view.selected, 1);
}

TEST_F(MainMenu, QuitQuestionAnsweredYes) {
  set_area_count(2);
  // The x shows that yes is not tied to Y and Enter: a key that is not one of the refusals quits
  // as well.
  for (Key answer : {key::ENTER, k('y'), k('x')}) {
    EXPECT_EQ(run({key::ESC, answer}), MENU_QUIT) << answer;
  }
}

// A terminal too small offers Esc to quit while the menu itself reads its
// keys, not at its questions; that Esc quits with no question, since the
// sysop cannot see one.
TEST_F(MainMenu, EscAtTheNoticeOfATerminalTooSmallQuitsWithoutAQuestion) {
  set_area_count(2);
  EXPECT_EQ(run({key::DOWN, key::ESC, k('n'), key::QUIT}), MENU_QUIT);
  // One flag for each key read: the menu's own reads offer the quit, the third key, which answers
  // the question, does not.
  EXPECT_EQ(console_->quit_offered_at_keys(), (std::vector<bool>{true, true, false, true}));
  EXPECT_FALSE(shown_anywhere({console_.at_key(3)}, "Quit! Are you sure?"));
}

TEST_F(MainMenu, AltHShowsTheGlobalFunctionsTopic) {
  set_area_count(2);
  // The Esc only closes the help, and its screen is the one looked at; the menu goes on and needs
  // the c to leave.
  run({key::ALT_H, key::ESC, k('c')});
  EXPECT_NE(whole_screen(console_.at_key(1)).find("%global functions%"), std::string::npos);
}

// The lists are written to disk and the table is loaded from there, so the jobs run on real files.
// The starting bytes of each list are kept in lists_ to tell afterwards which areas were
// rewritten.
class MainMenuOnDisk : public MainMenu {
 protected:
  void SetUp() override {
    MainMenu::SetUp();
    for (int n = 1; n <= 6; ++n) {
      lists_.push_back(sample_list(std::to_string(n)));
      bbs_.add_area("Area " + std::to_string(n), lists_.back());
    }
    work.areas.location = BbsFixture::location();
    work.areas.load(false);
  }
  // Areas count from 1 and lists_ from 0. A job that rewrites a list with the same entries still
  // shows up if any byte differs, such as an end mark added.
  bool unchanged(int n) const { return BbsFixture::read(bbs_.list_path(n)) == lists_[n - 1]; }

  BbsFixture bbs_;
  std::vector<std::string> lists_;
};

TEST_F(MainMenuOnDisk, SortQuestionWithAnotherKeyRunsNothing) {
  EXPECT_EQ(run({k('S'), k('X'), k('c')}), MENU_CONFIGURE);
  const Screen& asked = console_.at_key(1);
  EXPECT_EQ(cells(asked, 12, 9, 60),
            "  Sort by <F>ilename or <A>scending, <D>escending date" + std::string(6, ' '));
  // The question must leave nothing behind, so the whole screen is compared with the one before S
  // was pressed.
  EXPECT_EQ(whole_screen(console_.at_key(2)), whole_screen(console_.at_key(0)));
  for (int n = 1; n <= 6; ++n) EXPECT_TRUE(unchanged(n)) << n;
}

TEST_F(MainMenuOnDisk, SortByNameRunsOverEveryAreaWithTheStatusWindow) {
  // No key is read while the areas are worked on, so the screens at key reads would miss the
  // status window; every presented screen is kept instead.
  console_->keep_presented = true;
  // The run throws waiting keys away, so without PAUSE the c would be lost to it and the menu
  // would run out of keys.
  EXPECT_EQ(run({k('s'), k('f'), PAUSE, k('c')}), MENU_CONFIGURE);
  for (int n = 1; n <= 6; ++n) {
    const std::string tag = std::to_string(n);
    // The header line stays on top, the two entries change places, and the written list ends with
    // the DOS end-of-file byte that the sample did not have.
    EXPECT_EQ(BbsFixture::read(bbs_.list_path(n)),
              "Area " + tag + " files\r\n" +
                  entry_line("APPLE.ZIP", "0,512", "03-04-94", "Apple " + tag) +
                  entry_line("ZEBRA.ZIP", "1,234", "01-02-93", "Zebra " + tag) + "\x1A")
        << n;
  }
  // The status window covers the command bar while an area is worked on.
  bool seen_area_3 = false;
  for (const Screen& s : console_->presented) {
    if (cells(s, 21, 33, 15) == "Working on Area" && cells(s, 22, 39, 4) == "3   ") {
      seen_area_3 = true;
    }
  }
  EXPECT_TRUE(seen_area_3);
  // The list is not drawn again afterwards; the bar is back once the menu's
  // next key is read.
  EXPECT_EQ(screen_row_text(console_.at_key(2), 21).substr(19, 13), "BBS Directory");
}

TEST_F(MainMenuOnDisk, WaitingEscStopsTheRunAfterTheAreaWorkedOn) {
  // A key typed while area 1 is worked on is thrown away; an Esc typed while
  // area 3 is worked on stops the run after area 3.
  bool typed_x = false, typed_esc = false;
  // Progress is read from the disk: a list that differs from its starting bytes has been written,
  // so the key is typed before the run looks for waiting keys after that area. The flags make sure
  // each key is typed once.
  console_->on_poll = [&](test_support::RecordingBackend& b) {
    if (!typed_x && !unchanged(1)) {
      typed_x = true;
      b.type_now(k('x'));
    }
    if (!typed_esc && !unchanged(3)) {
      typed_esc = true;
      b.type_now(key::ESC);
    }
  };
  EXPECT_EQ(run({k('H'), PAUSE, k('c')}), MENU_CONFIGURE);
  // Without this a run that stopped early for another reason could pass for one stopped by the
  // Esc.
  EXPECT_TRUE(typed_esc);
  for (int n = 1; n <= 3; ++n) EXPECT_FALSE(unchanged(n)) << n;
  for (int n = 4; n <= 6; ++n) EXPECT_TRUE(unchanged(n)) << n;
  // The header block was replaced; the entries are kept.
  const std::string written = BbsFixture::read(bbs_.list_path(2));
  EXPECT_EQ(written.find("Area 2 files"), std::string::npos) << written;
  EXPECT_NE(written.find(entry_line("ZEBRA.ZIP", "1,234", "01-02-93", "Zebra 2") +
                         entry_line("APPLE.ZIP", "0,512", "03-04-94", "Apple 2")),
            std::string::npos)
      << written;
}

TEST_F(MainMenuOnDisk, SearchPromptWithoutTextSearchesNothing) {
  console_->keep_presented = true;
  // Left empty, left with only blanks, left with Esc after typing.
  EXPECT_EQ(run({k('T'), key::ENTER, k('t'), k(' '), k(' '), key::ENTER, k('T'), k('Z'), key::ESC,
                 k('c')}),
            MENU_CONFIGURE);
  const Screen& prompt = console_.at_key(1);
  EXPECT_EQ(cells(prompt, 11, 23, 33), "      Enter text to find" + std::string(9, ' '));
  EXPECT_EQ(cells(prompt, 9, 22, 1), "\xDA");
  EXPECT_FALSE(shown_anywhere(console_->presented, "Working on Area"));
  EXPECT_FALSE(shown_anywhere(console_->presented, "Match found"));
}

TEST_F(MainMenuOnDisk, SearchStoppedByEscEndsTheWholeRun) {
  // Every area has one entry with ZEBRA. Enter goes on past the match of
  // area 1; Esc at the match of area 2 ends the search of all areas.
  console_->push_key(k('T'));
  console_->push_text("zebra");
  // The first PAUSE keeps the Esc from waiting when area 1 ends, where it would stop the run
  // before the match in area 2. The second keeps the c for the menu.
  EXPECT_EQ(run({key::ENTER, key::ENTER, PAUSE, key::ESC, PAUSE, k('c')}), MENU_CONFIGURE);
  ASSERT_EQ(console_.keys_read(), 10u);
  for (int n : {1, 2}) {
    // T is key 0, the five letters are 1 to 5 and Enter is 6, so the match of area 1 is on the
    // screen at key 7 and that of area 2 at key 8.
    const Screen& match = console_.at_key(static_cast<std::size_t>(6 + n));
    const std::string shown = whole_screen(match);
    EXPECT_NE(shown.find("Match found! Press any key to continue, or ESC to quit"),
              std::string::npos)
        << shown;
    EXPECT_EQ(cells(match, 21, 33, 15), "Working on Area") << shown;
    EXPECT_EQ(cells(match, 22, 39, 4), std::to_string(n) + "   ") << shown;
  }
  for (int n = 1; n <= 6; ++n) EXPECT_TRUE(unchanged(n)) << n;
}

TEST_F(MainMenuOnDisk, ChangeBbsDirTakesADirectoryWithKofareaDat) {
  bbs_.write(bbs_.root() / "OTHER" / "KONODE.DAT",
             BbsFixture::read(bbs_.root() / "BBS" / "KONODE.DAT"));
  // Cut to two records, the copy gives two areas instead of six, which proves that the table came
  // from the new directory. KONODE.DAT is copied too because loading the table reads it.
  bbs_.write(bbs_.root() / "OTHER" / "KOFAREA.DAT",
             BbsFixture::read(bbs_.root() / "BBS" / "KOFAREA.DAT").substr(0, 2 * AREA_RECORD_SIZE));
  // Row 3 would lie past the end of a table of two areas, so the view has to start afresh with the
  // new table.
  work.areas.view.selected = 3;
  // The field starts with the old directory; Del clears it first.
  for (int i = 0; i < 8; ++i) console_->push_key(key::DEL);
  console_->push_text("c:\\other");
  console_->push_key(key::ENTER);
  change_bbs_dir(work.areas);
  EXPECT_EQ(console_->keys_left(), 0u);
  // Typed in small letters and without the last backslash; the location holds it in capitals with
  // the backslash added.
  EXPECT_EQ(work.areas.location.bbs_dir, "C:\\OTHER\\");
  EXPECT_EQ(work.areas.count(), 2);
  // The argument is the index of the last area: 1 for two areas, 5 for the six of the old table.
  EXPECT_EQ(work.areas.view, fresh_list_view(1));
  const Screen& typed = console_.at_key(console_.keys_read() - 1);
  EXPECT_EQ(cells(typed, 11, 17, 41), "Enter KO drive/directory   [drive:][path]");
  EXPECT_EQ(cells(typed, 14, 12, 39), "C:\\OTHER" + std::string(31, ' '));
}

TEST_F(MainMenuOnDisk, ChangeBbsDirRefusesADirectoryWithoutKofareaDat) {
  std::filesystem::create_directories(bbs_.root() / "EMPTY");
  work.areas.view.selected = 4;
  for (int i = 0; i < 8; ++i) console_->push_key(key::DEL);
  console_->push_text("c:\\empty");
  // The first Enter takes the directory, the second answers the message that the file is missing,
  // so the last recorded screen is the one with the message.
  console_->push_keys({key::ENTER, key::ENTER});
  change_bbs_dir(work.areas);
  EXPECT_EQ(console_->keys_left(), 0u);
  const std::string shown = whole_screen(console_.at_key(console_.keys_read() - 1));
  EXPECT_NE(shown.find("  C:\\EMPTY\\KOFAREA.DAT  "), std::string::npos) << shown;
  EXPECT_NE(shown.find("  KOFAREA.DAT not found  "), std::string::npos) << shown;
  EXPECT_EQ(work.areas.location.bbs_dir, "C:\\BBS\\");
  // The old table was read again, with the list on its first area.
  EXPECT_EQ(work.areas.count(), 6);
  EXPECT_EQ(work.areas.view, fresh_list_view(5));
}

TEST_F(MainMenuOnDisk, ChangeBbsDirLeftWithEscReadsTheOldDirectoryAgain) {
  // The other directory has a KOFAREA.DAT, so only the Esc can be the reason that it is not taken.
  // Its table has six areas as well, so the location tells the two apart, not the count.
  bbs_.write(bbs_.root() / "OTHER" / "KOFAREA.DAT",
             BbsFixture::read(bbs_.root() / "BBS" / "KOFAREA.DAT"));
  work.areas.view.selected = 4;
  console_->push_text("C:\\OTHER\\");
  console_->push_key(key::ESC);
  change_bbs_dir(work.areas);
  EXPECT_EQ(work.areas.location.bbs_dir, "C:\\BBS\\");
  EXPECT_EQ(work.areas.count(), 6);
  EXPECT_EQ(work.areas.view, fresh_list_view(5));
}

}  // namespace
}  // namespace koram
