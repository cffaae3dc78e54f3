/*
 * Drives the area list with scripted keys and compares the recorded screens, the answer and the
 * view left in the table. The keys are queued before pick_area is called, because it returns only
 * when its loop ends. Screen n is what stood there when key n was read, so the effect of a key
 * shows on the screen of the next one. Expected pages are built from area numbers, which start at
 * 1, while answers and views hold indexes from 0.
 */
#include "screen/area_picker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "areas/area_table.h"
#include "config/configuration.h"
#include "platform/terminal/help.h"
#include "platform/terminal/keys.h"
#include "tests/areas/area_fixture.h"
#include "tests/support/recording_console.h"

namespace koram {
namespace {

using test_support::attrs;
using test_support::cells;
using test_support::hex;
using test_support::RecordingConsole;
using test_support::repeat;
using test_support::whole_screen;

using test_support::k;

// The inside of the list window: screen rows 4..18, columns 1..78.
constexpr int FIRST_ROW = 4;
constexpr int LEFT = 1;
constexpr int WIDTH = 78;

class AreaPicker : public ::testing::Test {
 protected:
  void SetUp() override { default_configuration(config); }
  // Monochrome is set outside the fixture, so it has to be switched off here or later tests would
  // see its colours.
  void TearDown() override { set_monochrome(false); }

  // Areas named "Area <n>" of the kinds given, or count normal ones.
  void set_areas(const std::vector<std::string>& descriptions,
                 const std::vector<std::uint8_t>& kinds = {}) {
    areas = test::test_areas(descriptions, kinds);
  }
  void set_area_count(int n) { areas = test::numbered_areas(n); }

  // Runs picker mode, so the last key must be one that ends the loop, Esc or Enter on a filled
  // list. A key left over means that the loop ended early.
  int run(std::initializer_list<Key> keys) {
    console_->push_keys(keys);
    const int result = pick_area(areas, false);
    EXPECT_EQ(console_->keys_left(), 0u) << "keys left unread";
    return result;
  }

  // Window row r of a screen: its 78 inside columns.
  static std::string inside(const Screen& s, int r) { return cells(s, FIRST_ROW + r, LEFT, WIDTH); }
  // The line a normal area "Area <n>" shows.
  static std::string line_of(int n) {
    // Spells out the expected line instead of calling area_line, so a change of layout there makes
    // the page checks fail.
    char buf[128];
    std::snprintf(buf, sizeof buf, "%3d. %-50s %-22s", n, ("Area " + std::to_string(n)).c_str(),
                  "");
    return buf;
  }
  // Checks that window rows 0..14 show areas first..first+14 (blank rows past
  // last) with highlighted on its row in the highlight colour.
  void expect_page(const Screen& s, int first, int last, int highlighted) {
    for (int r = 0; r < 15; ++r) {
      // With first 26 and last 40, row 14 shows area 40; with first 1 and last 10, rows 10 to 14
      // must be blank.
      const int n = first + r;
      const std::string want = n <= last ? line_of(n) : std::string(WIDTH, ' ');
      EXPECT_EQ(inside(s, r), want) << "window row " << r;
      const std::uint8_t a = n == highlighted ? colour_list_hilite() : colour_list_normal();
      EXPECT_EQ(attrs(s, FIRST_ROW + r, LEFT, WIDTH), repeat(hex(a), WIDTH)) << "window row " << r;
    }
  }

  // Made by set_areas or set_area_count, at C:\BBS\.
  AreaTable areas;
  RecordingConsole console_;
};

TEST_F(AreaPicker, LinesShowNumberDescriptionAndKindTag) {
  set_areas({"Utilities", "Shareware CD", std::string(60, 'x') + "TAIL", "Odd flag"},
            {AREA_NORMAL, AREA_CDROM, AREA_EXTERNAL, 0xFF});
  EXPECT_EQ(run({key::ESC}), -1);
  const Screen& s = console_.at_key(0);
  EXPECT_EQ(inside(s, 0),
            "  1. " + std::string("Utilities") + std::string(41, ' ') + " " + std::string(22, ' '));
  EXPECT_EQ(inside(s, 1),
            "  2. Shareware CD" + std::string(38, ' ') + " *CD-ROM*" + std::string(14, ' '));
  // A description longer than 50 columns is cut at 50.
  EXPECT_EQ(inside(s, 2), "  3. " + std::string(50, 'x') + " *EXTERN*" + std::string(14, ' '));
  // Only kinds 1 and 2 have a tag.
  EXPECT_EQ(inside(s, 3), "  4. Odd flag" + std::string(42, ' ') + " " + std::string(22, ' '));
  EXPECT_EQ(inside(s, 4), std::string(WIDTH, ' '));
  EXPECT_EQ(attrs(s, 4, 1, 78), repeat(hex(colour_list_hilite()), 78));
  EXPECT_EQ(attrs(s, 5, 1, 78), repeat(hex(colour_list_normal()), 78));
  // If both colours were equal, the two attribute checks above could not tell the highlighted row
  // from the others.
  EXPECT_NE(colour_list_hilite(), colour_list_normal());
}

TEST_F(AreaPicker, MonochromeShowsTheChosenRowInReverseVideo) {
  set_area_count(3);
  set_monochrome(true);
  run({key::DOWN, key::ESC});
  // Screen 1 is the one at Esc, after Down has moved the highlight to the second row.
  const Screen& s = console_.at_key(1);
  EXPECT_EQ(attrs(s, FIRST_ROW, LEFT, WIDTH), repeat("1E", WIDTH));
  EXPECT_EQ(attrs(s, FIRST_ROW + 1, LEFT, WIDTH), repeat("70", WIDTH));
  EXPECT_EQ(attrs(s, FIRST_ROW + 2, LEFT, WIDTH), repeat("1E", WIDTH));
}

TEST_F(AreaPicker, WindowHasBorderAndTheBbsDirectoryAsTitle) {
  set_area_count(2);
  run({key::ESC});
  const Screen& s = console_.at_key(0);
  const std::string title = "[ C:\\BBS\\ ]";
  // The title is 11 characters long: (78 - 11) / 2 is 33, and 1 for the corner puts it at column
  // 34.
  const int start = 1 + (78 - static_cast<int>(title.size())) / 2;
  std::string top = "\xDA" + std::string(78, '\xC4') + "\xBF";
  top.replace(static_cast<std::size_t>(start), title.size(), title);
  EXPECT_EQ(cells(s, 3, 0, 80), top);
  EXPECT_EQ(attrs(s, 3, start, static_cast<int>(title.size())),
            repeat(hex(colour_hilite_on(colour_list_normal())), static_cast<int>(title.size())));
  EXPECT_EQ(cells(s, 19, 0, 80), "\xC0" + std::string(78, '\xC4') + "\xD9");
  for (int r = 4; r <= 18; ++r) {
    EXPECT_EQ(cells(s, r, 0, 1), "\xB3");
    EXPECT_EQ(cells(s, r, 79, 1), "\xB3");
  }
}

TEST_F(AreaPicker, AreaNumbersOfFourDigitsWidenTheirColumn) {
  set_area_count(1000);
  EXPECT_EQ(area_line(areas, 998), line_of(999));
  EXPECT_EQ(area_line(areas, 999),
            "1000. Area 1000" + std::string(41, ' ') + " " + std::string(22, ' '));
  // The fourth digit makes the line one column wider than the window's inside; area 999 above
  // still fits.
  EXPECT_EQ(area_line(areas, 999).size(), 79u);
}

TEST_F(AreaPicker, DownFromTheLastRowScrollsByOneLine) {
  set_area_count(40);
  // Fourteen Downs bring the highlight to the bottom row, 14; the fifteenth has to scroll.
  std::vector<Key> keys(15, key::DOWN);
  for (Key key : keys) console_->push_key(key);
  console_->push_keys({key::ENTER});
  EXPECT_EQ(pick_area(areas, false), 15);  // area 16
  expect_page(console_.at_key(14), 1, 40, 15);
  expect_page(console_.at_key(15), 2, 40, 16);
  EXPECT_EQ(areas.view, (list_view{39, 1, 15, 14, 15}));
}

TEST_F(AreaPicker, UpFromTheFirstRowScrollsBack) {
  set_area_count(40);
  // Page Down puts area 16 on row 0, so the Up after it has to scroll back by one line.
  EXPECT_EQ(run({key::PGDN, key::UP, key::ESC}), -1);
  expect_page(console_.at_key(1), 16, 40, 16);
  expect_page(console_.at_key(2), 15, 40, 15);
  EXPECT_EQ(areas.view, (list_view{39, 14, 28, 0, 14}));
}

TEST_F(AreaPicker, PagingFollowsTheListView) {
  set_area_count(40);
  run({key::PGDN, key::PGDN, key::PGDN, key::ESC});
  // Page Down from area 1: area 16 on row 0; then area 31 on row 5; then 40.
  expect_page(console_.at_key(1), 16, 40, 16);
  // The second page stops at area 26, since 26 + 14 = 40 fills the window to the end; area 31
  // therefore lands on row 5.
  expect_page(console_.at_key(2), 26, 40, 31);
  expect_page(console_.at_key(3), 26, 40, 40);
  EXPECT_EQ(areas.view, (list_view{39, 25, 39, 14, 39}));
}

TEST_F(AreaPicker, EndAndPageUpOnAShortList) {
  set_area_count(10);
  run({key::END, key::PGUP, key::ESC});
  expect_page(console_.at_key(1), 1, 10, 10);
  expect_page(console_.at_key(2), 1, 10, 1);
}

TEST_F(AreaPicker, KeysThatCannotMoveLeaveTheWindowUntouched) {
  set_area_count(20);
  // The first three keys find the highlight already at the top. The first End moves it, as screen
  // 4 shows, and the three keys after it find it at the bottom.
  run({key::HOME, key::PGUP, key::UP, key::END, key::END, key::PGDN, key::DOWN, key::ESC});
  const Screen& first = console_.at_key(0);
  for (int i : {1, 2, 3}) EXPECT_EQ(console_.at_key(static_cast<std::size_t>(i)), first) << i;
  const Screen& last = console_.at_key(4);
  // The last full page of 20 areas starts at 20 - 14 = 6.
  expect_page(last, 6, 20, 20);
  for (int i : {5, 6, 7}) EXPECT_EQ(console_.at_key(static_cast<std::size_t>(i)), last) << i;
}

TEST_F(AreaPicker, EmptyTableIgnoresMovementAndEnter) {
  set_areas({});
  EXPECT_EQ(
      run({key::DOWN, key::UP, key::HOME, key::END, key::PGUP, key::PGDN, key::ENTER, key::ESC}),
      -1);
  for (std::size_t i = 0; i < console_.keys_read(); ++i) {
    for (int r = 0; r < 15; ++r) EXPECT_EQ(inside(console_.at_key(i), r), std::string(WIDTH, ' '));
  }
  EXPECT_EQ(areas.view.last, -1);
}

TEST_F(AreaPicker, EnterChoosesAndTheViewIsKeptForTheNextCall) {
  set_area_count(40);
  // Page Down goes to index 15 and two Downs to 17, which is area 18.
  EXPECT_EQ(run({key::PGDN, key::DOWN, key::DOWN, key::ENTER}), 17);
  EXPECT_EQ(run({key::ENTER}), 17);
  // Screen numbers run on across calls: the first run read keys 0 to 3, so screen 4 is the first
  // of the second run, before its Enter.
  expect_page(console_.at_key(4), 16, 40, 18);
}

TEST_F(AreaPicker, PickerModeIgnoresTheMenuCommands) {
  set_area_count(3);
  // The four letters move nothing, so the single Down alone decides the answer, index 1.
  EXPECT_EQ(run({k('C'), k('b'), k('H'), k('t'), key::DOWN, key::ENTER}), 1);
}

TEST_F(AreaPicker, MenuModeHandsOtherKeysToTheMenu) {
  set_area_count(3);
  std::vector<Key> handed;
  const AreaMenuKeys menu = [&handed](Key key) -> std::optional<int> {
    handed.push_back(key);
    // 30000 is no index of the three areas, so it can only have come from the callback.
    if (key == k('q')) return 30000;
    return std::nullopt;
  };
  console_->push_keys({k('x'), key::DOWN, key::ESC, k('q')});
  EXPECT_EQ(pick_area(areas, true, menu), 30000);
  // Down is missing because the list took it. Esc is handed over and, answered with nullopt, does
  // not end the loop.
  EXPECT_EQ(handed, (std::vector<Key>{k('x'), key::ESC, k('q')}));
}

TEST_F(AreaPicker, AltHShowsTheGlobalFunctionsTopic) {
  set_area_count(3);
  // Without a help file the help window names the topic it has no text for.
  run({key::ALT_H, key::ESC, key::ESC});
  EXPECT_NE(whole_screen(console_.at_key(1)).find("%global functions%"), std::string::npos)
      << whole_screen(console_.at_key(1));
  // The first Esc closes the help window and the second ends the list, so screen 2 must show the
  // list as it was before the help.
  EXPECT_EQ(whole_screen(console_.at_key(2)), whole_screen(console_.at_key(0)));
}

}  // namespace
}  // namespace koram
