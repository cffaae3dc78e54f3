/*
 * Drives the pop-up menu with queued keys on a headless console and checks its answers and its
 * screen. A test that must see the menu while it is open lets the keys run out: the next read
 * throws OutOfKeys, and the console still holds the screen as it was last shown. Tests that end
 * normally also check that each queued key was read.
 */
#include "platform/terminal/menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/terminal/help.h"
#include "platform/testing/headless.h"
#include "platform/testing/screen_text.h"
#include "tests/support/recording_console.h"

namespace koram {
namespace {

// The configuration menu: two titles and three choices.
const std::vector<MenuItem> kItems = {
    {0, 1, "     KO-RAM", 0}, {1, 1, "  CONFIGURATION", 0}, {3, 2, "General Options", 1},
    {4, 6, "Colors", 2},      {6, 3, "<ESC> to exit", 99},
};

// The exit item has the same value as MENU_ESC, so choosing it and pressing Esc give the same
// answer.
int run_menu() { return popup_menu(7, 25, 19, 8, 0x0F, kItems); }

using test_support::blanks;
using test_support::hex;

class MenuTest : public testing::Test {
 protected:
  // The help window and the help key outlive a single test, so both are reset before each one.
  void SetUp() override {
    help_close();
    set_help_key(0);
  }
  void TearDown() override { set_help_key(0); }
  HeadlessConsole console;
};

TEST_F(MenuTest, KeysMoveTheHighlightAndEnterChooses) {
  const Key E = key::ENTER;
  auto ch = [](char c) { return HeadlessBackend::key_for_char(static_cast<unsigned char>(c)); };
  const struct {
    const char* what;
    std::vector<Key> keys;
    int want;
  } cases[] = {
      {"opens on the first selectable item", {E}, 1},
      {"Down", {key::DOWN, E}, 2},
      {"Right", {key::RIGHT, E}, 2},
      {"Space", {key::SPACE, E}, 2},
      {"Down wraps round to the first", {key::DOWN, key::DOWN, key::DOWN, E}, 1},
      {"Up wraps round to the last", {key::UP, E}, 99},
      {"Left", {key::DOWN, key::LEFT, E}, 1},
      {"Backspace", {key::BACKSPACE, E}, 99},
      {"Del", {key::DEL, E}, 99},
      {"a lower-case letter finds its item", {ch('c'), E}, 2},
      {"an upper-case letter finds its item", {key::DOWN, ch('G'), E}, 1},
      {"'<' finds \"<ESC> to exit\"", {ch('<'), E}, 99},
      {"a letter of no item leaves the highlight", {key::DOWN, ch('z'), E}, 2},
      {"a letter of a title is not taken", {ch('K'), E}, 1},
      {"Esc", {key::ESC}, MENU_ESC},
  };
  // The cases share one console, so a key left unread by one would reach the next; keys_left
  // guards against that.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken before the menu opens, to be compared with the screen after it has closed.
    const std::string before = screen_text();
    for (Key k : c.keys) console->push_key(k);
    EXPECT_EQ(run_menu(), c.want);
    EXPECT_EQ(console->keys_left(), 0u);
    EXPECT_EQ(screen_text(), before) << "the menu's window is closed";
  }
}

TEST_F(MenuTest, HighlightedItemHasItsColoursExchanged) {
  // No keys are queued, so the menu stops at its first read with the opening highlight drawn.
  EXPECT_THROW(run_menu(), OutOfKeys);
  const Screen& first = console->shown();
  // Inside the border from row 8, column 26.
  EXPECT_EQ(screen_row_text(first, 8), blanks(25) + "│      KO-RAM       │" + blanks(34));
  // Menu row 3 is screen row 11, as the inside of the window starts at row 8.
  EXPECT_EQ(screen_row_text(first, 11), blanks(25) + "│  General Options  │" + blanks(34));
  // The highlight covers just the item's 15 characters; the 3 cells on each side are the border
  // and two blanks, and 0x0F exchanged is 0xF0.
  EXPECT_EQ(screen_row_attrs(first, 11),
            hex(0x07, 25) + hex(0x0F, 3) + hex(0xF0, 15) + hex(0x0F, 3) + hex(0x07, 34));
  EXPECT_EQ(screen_row_attrs(first, 12), hex(0x07, 25) + hex(0x0F, 21) + hex(0x07, 34));

  // This run opens a new menu, again on the first item, and stops after one move down.
  console->push_key(key::DOWN);
  EXPECT_THROW(run_menu(), OutOfKeys);
  const Screen& second = console->shown();
  // The item left behind is back in the plain attribute over its whole row.
  EXPECT_EQ(screen_row_attrs(second, 11), hex(0x07, 25) + hex(0x0F, 21) + hex(0x07, 34));
  EXPECT_EQ(screen_row_text(second, 12), blanks(25) + "│      Colors       │" + blanks(34));
  EXPECT_EQ(screen_row_attrs(second, 12),
            hex(0x07, 25) + hex(0x0F, 7) + hex(0xF0, 6) + hex(0x0F, 8) + hex(0x07, 34));
}

TEST_F(MenuTest, HelpKeyShowsTheMenuTopic) {
  set_help_key(key::ALT_H);
  // The keys run out while help is open, so the screen shown is the help window with its notice
  // for a topic it does not have.
  console->push_keys({key::ALT_H});
  EXPECT_THROW(popup_menu(7, 25, 19, 8, 0x0F, kItems, "%global functions%"), OutOfKeys);
  EXPECT_NE(screen_row_text(console->shown(), 3).find("Sorry... No info on %global functions%"),
            std::string::npos);
  // Esc here closes only the help; the menu goes on with its highlight on the first item, and Down
  // and Enter then choose the second.
  console->push_keys({key::ALT_H, key::ESC, key::DOWN, key::ENTER});
  EXPECT_EQ(popup_menu(7, 25, 19, 8, 0x0F, kItems, "%global functions%"), 2);
}

TEST_F(MenuTest, MenuWithoutChoicesOnlyLeavesWithEsc) {
  const std::vector<MenuItem> titles = {{0, 0, "Title", 0}};
  // Enter and Down are read and ignored, since there is no item to choose or move to.
  console->push_keys({key::ENTER, key::DOWN, key::ESC});
  EXPECT_EQ(popup_menu(5, 5, 10, 2, 0x1F, titles), MENU_ESC);
  EXPECT_EQ(console->keys_left(), 0u);
}

}  // namespace
}  // namespace koram
