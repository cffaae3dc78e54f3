/*
 * Drives the configuration menu with scripted keys on a recording console and checks the text and
 * attributes of the screens it kept. The fixture's run queues the keys, calls the menu and then
 * checks that none is left over. at_key(n) is the screen as it stood when key n was read, counted
 * from 0, so the order of a script decides which screen a test looks at. A script has to end by
 * leaving the menu, because configuration_menu loops until the choice is MENU_ESC.
 */
#include "screen/config_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "config/configuration.h"
#include "platform/terminal/keys.h"
#include "platform/testing/screen_text.h"
#include "tests/support/recording_console.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

using test_support::attrs;
using test_support::cells;
using test_support::RecordingConsole;
using test_support::repeat;
using test_support::TempCwd;

using test_support::k;

class ConfigurationMenu : public ::testing::Test {
 protected:
  void SetUp() override { default_configuration(config); }
  void TearDown() override { default_configuration(config); }

  void run(std::initializer_list<Key> keys) {
    console_->push_keys(keys);
    configuration_menu();
    EXPECT_EQ(console_->keys_left(), 0u) << "keys left unread";
  }

  TempCwd dir_;
  RecordingConsole console_;
};

TEST_F(ConfigurationMenu, ShowsItsItemsWithTheFirstChoiceHighlighted) {
  run({key::ESC});
  const Screen& s = console_.at_key(0);
  const struct {
    int row;
    std::string inside;  // the 19 columns within the border
  } rows[] = {
      {8, "      KO-RAM       "},  {9, "   CONFIGURATION   "},  {10, "                   "},
      {11, "  General Options  "}, {12, "      Colors       "}, {13, "                   "},
      {14, "   <ESC> to exit   "}, {15, "                   "},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(cells(s, r.row, 26, 19), r.inside) << "row " << r.row;
    EXPECT_EQ(cells(s, r.row, 25, 1), "\xB3");
    EXPECT_EQ(cells(s, r.row, 45, 1), "\xB3");
  }
  // The 19 inner columns are 26 to 44, so the border stands at columns 25 and 45 and an edge is 1
  // + 19 + 1 = 21 cells.
  EXPECT_EQ(cells(s, 7, 25, 21), "\xDA" + std::string(19, '\xC4') + "\xBF");
  EXPECT_EQ(cells(s, 16, 25, 21), "\xC0" + std::string(19, '\xC4') + "\xD9");
  EXPECT_EQ(attrs(s, 11, 26, 19), "0F0F" + repeat("F0", 15) + "0F0F");
  EXPECT_EQ(attrs(s, 12, 32, 6), repeat("0F", 6));
}

TEST_F(ConfigurationMenu, GOpensTheGeneralOptions) {
  // The first Esc is read by the options editor and the second by the menu opened after it, so
  // screen 2 is the editor and screen 3 the menu.
  run({k('g'), key::ENTER, key::ESC, key::ESC});
  EXPECT_NE(screen_row_text(console_.at_key(2), 4).find("(D) Directory to KOFAREA.DAT: C:\\KO\\"),
            std::string::npos);
  // The menu comes back afresh, on its first item.
  EXPECT_EQ(cells(console_.at_key(3), 11, 28, 15), "General Options");
  EXPECT_EQ(attrs(console_.at_key(3), 11, 28, 1), "F0");
}

TEST_F(ConfigurationMenu, COpensTheColours) {
  run({k('C'), key::ENTER, key::ESC, key::ESC});
  EXPECT_EQ(attrs(console_.at_key(1), 12, 32, 6), repeat("F0", 6));
  EXPECT_EQ(attrs(console_.at_key(1), 11, 28, 1), "0F");
  EXPECT_NE(screen_row_text(console_.at_key(2), 1).find("Background Colors"), std::string::npos);
}

TEST_F(ConfigurationMenu, EnterOnEscToExitLeaves) {
  run({key::DOWN, key::DOWN, key::ENTER});
  EXPECT_EQ(attrs(console_.at_key(2), 14, 29, 13), repeat("F0", 13));
}

}  // namespace
}  // namespace koram
