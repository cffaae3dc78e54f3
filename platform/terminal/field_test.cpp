/*
 * Runs the text, number and date fields on a headless console with scripted keys and checks the
 * resulting value, the leaving key, the bells and the screen. A test queues its keys first and
 * then calls the field, which reads them until a leaving key is accepted. Where the screen in
 * mid-edit is of interest, the script stops short instead, and the field ends with OutOfKeys while
 * the last drawn screen can still be read. The table tests run their cases on one console, so
 * bells are compared as differences and the key queue must be empty after a text case.
 */
#include "platform/terminal/field.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "platform/terminal/help.h"
#include "platform/testing/headless.h"
#include "platform/testing/screen_text.h"
#include "tests/support/recording_console.h"

namespace koram {
namespace {

// A key script written as keys and typed text.
using Step = std::variant<Key, std::string_view>;
// Flattens the steps into one key list: a Key goes in as it is, while text becomes one key per
// character. The cast to unsigned char keeps characters above 127 from turning negative.
std::vector<Key> script(std::initializer_list<Step> steps) {
  std::vector<Key> out;
  for (const Step& s : steps) {
    if (const Key* k = std::get_if<Key>(&s)) {
      out.push_back(*k);
    } else {
      for (char c : std::get<std::string_view>(s))
        out.push_back(HeadlessBackend::key_for_char(static_cast<unsigned char>(c)));
    }
  }
  return out;
}

using test_support::blanks;
using test_support::hex;

class FieldTest : public testing::Test {
 protected:
  // Help state lives in a static object that outlasts a test. help_close resets the index and
  // window settings but keeps the help key, so the key has to be cleared separately. With key 0
  // the editor never opens help.
  void SetUp() override {
    help_close();
    set_help_key(0);
  }
  void TearDown() override { set_help_key(0); }
  void push(const std::vector<Key>& keys) {
    for (Key k : keys) console->push_key(k);
  }

  // Declared before w so that the console exists when the window is constructed and is destroyed
  // after it.
  HeadlessConsole console;
  // Inside from screen row 6, column 11.
  Window w{5, 10, 30, 3, 0x1F, 0x1F};
};

// One text field run. want is the whole field, padded with blanks to the length of the mask, and
// bells counts the rings during this case alone.
struct TextCase {
  const char* what;
  std::string mask;
  std::string start;
  std::vector<Key> keys;
  std::string want;
  Key want_key;
  int bells;
};

TEST_F(FieldTest, EditsTextAsAPersonExpects) {
  const Key E = key::ENTER;
  // The cursor counts typing positions, not mask characters. In the Ins case "ABC" fills positions
  // 0 to 2 of four; Right moves to 1, the blank at the end gives way, C and B shift to 3 and 2,
  // and x lands on 1, giving "AxBC". In the Right case the cursor stops at 2, just past "AB", so
  // Backspace deletes the B.
  const TextCase cases[] = {
      {"u upper-cases letters as typed", "uuuuu", "", script({"ab1-", E}), "AB1- ", E, 0},
      {"t refuses a character above 126", "ttt", "", script({Key{0x00E9}, "x", E}), "x  ", E, 1},
      {"a takes any character", "aa", "", script({Key{0x00E9}, key::CTRL_D, E}), "\xE9\x04", E, 0},
      {"# refuses letters", "###", "", script({"1a2", E}), "12 ", E, 1},
      {"fixed mask characters are kept and skipped", "##-##", "", script({"1234", E}), "12-34", E,
       0},
      {"typing past the end rings", "tt", "", script({"abc", E}), "ab", E, 1},
      {"overwrite is the starting mode", "tttt", "ABCD", script({"x", E}), "xBCD", E, 0},
      {"Ins inserts and shifts right", "tttt", "ABC", script({key::RIGHT, key::INS, "x", E}),
       "AxBC", E, 0},
      {"insert into a full field rings", "tttt", "ABCD", script({key::INS, "x", E}), "ABCD", E, 1},
      {"Backspace deletes before the cursor", "tttt", "ABCD", script({key::END, key::BACKSPACE, E}),
       "ABC ", E, 0},
      {"Backspace at the start rings", "tttt", "AB", script({key::BACKSPACE, E}), "AB  ", E, 1},
      {"Del and Home", "tttt", "ABCD",
       script({key::RIGHT, key::RIGHT, key::DEL, key::HOME, key::DEL, E}), "BD  ", E, 0},
      {"Left goes back over typed text", "ttttt", "", script({"abc", key::LEFT, key::LEFT, "Z", E}),
       "aZc  ", E, 0},
      {"End goes after the last non-blank", "ttttt", "AB", script({key::END, "C", E}), "ABC  ", E,
       0},
      {"Right stops just past the end", "tt", "AB",
       script({key::RIGHT, key::RIGHT, key::RIGHT, key::BACKSPACE, E}), "A ", E, 0},
      {"a longer text is cut to the field", "ttt", "ABCDEFG", script({E}), "ABC", E, 0},
      {"keys the field does not use are ignored", "ttt", "", script({key::F1, key::PGDN, "a", E}),
       "a  ", E, 0},
      {"Esc hands back the text as edited", "ttt", "AB", script({"x", key::ESC}), "xB ", key::ESC,
       0},
      {"Tab leaves", "ttt", "", script({"a", key::TAB}), "a  ", key::TAB, 0},
      {"Shift-Tab leaves", "ttt", "", script({key::SHIFT_TAB}), "   ", key::SHIFT_TAB, 0},
      {"Up leaves", "ttt", "", script({key::UP}), "   ", key::UP, 0},
      {"Down leaves", "ttt", "", script({key::DOWN}), "   ", key::DOWN, 0},
      {"Ctrl-S leaves", "ttt", "", script({key::CTRL_S}), "   ", key::CTRL_S, 0},
      {"Ctrl-Y clears the field and starts again at its start", "uuuuu", "C:\\KO",
       script({key::END, key::CTRL_Y, "d:", E}), "D:   ", E, 0},
      {"Ctrl-Y keeps overwrite typing", "tttt", "ABCD",
       script({key::CTRL_Y, "xy", key::HOME, "z", E}), "zy  ", E, 0},
      {"Ctrl-Y keeps fixed characters", "##-##", "12-34", script({key::CTRL_Y, "567", E}), "56-7 ",
       E, 0},
      {"Ctrl-Y is no character of an a field", "aaa", "xyz", script({key::CTRL_Y, E}), "   ", E, 0},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The bell counter runs on across the cases, so only the increase belongs to this one.
    const int bells_before = console->bells();
    push(c.keys);
    std::string text = c.start;
    EXPECT_EQ(input_field(w, 0, 0, text, c.mask, ' ', 0x70, ""), c.want_key);
    EXPECT_EQ(text, c.want);
    EXPECT_EQ(console->bells() - bells_before, c.bells);
    // A key left over would be read by the next case's field and make the failure show up in the
    // wrong place.
    EXPECT_EQ(console->keys_left(), 0u);
  }
}

// The field is at inside row 1, column 2, which is screen row 7, column 13. Typing c overwrites
// the a with a capital C, while the b from the starting text stays lower case because the mask
// converts typed characters alone. The unused four positions show the fill character.
TEST_F(FieldTest, ShowsTextFillAttributeAndCursor) {
  // No leaving key follows, so the next read throws after the field has been redrawn with the C in
  // it.
  push(script({"c"}));
  std::string text = "ab";
  EXPECT_THROW(input_field(w, 1, 2, text, "uuuuuu", '.', 0x70, ""), OutOfKeys);
  const Screen& s = console->shown();
  EXPECT_EQ(screen_row_text(s, 7), blanks(10) + "│  Cb...." + blanks(22) + "│" + blanks(38));
  // The first run of three 0x1F cells is the left border and the two blanks before the field; the
  // six 0x70 cells are the field, fill characters included.
  EXPECT_EQ(screen_row_attrs(s, 7), hex(0x07, 10) + hex(0x1F, 3) + hex(0x70, 6) + hex(0x1F, 22) +
                                        hex(0x1F, 1) + hex(0x07, 38));
  EXPECT_TRUE(s.cursor_visible);
  EXPECT_EQ(s.cursor_row, 7);
  // Column 13 plus the one character typed.
  EXPECT_EQ(s.cursor_col, 14);
}

// The first script ends while the help window waits for a key, which leaves that window on the
// screen to be checked. The second one closes help and goes on typing.
TEST_F(FieldTest, HelpKeyShowsTheTopicAndEditingGoesOn) {
  set_help_key(key::ALT_H);
  push(script({"a", key::ALT_H}));
  std::string text;
  EXPECT_THROW(input_field(w, 0, 0, text, "ttt", ' ', 0x70, "%cfg options%"), OutOfKeys);
  // No index is open, so the help window answers that it knows nothing.
  EXPECT_NE(screen_row_text(console->shown(), 3).find(" Sorry... No info on %cfg options%"),
            std::string::npos);
  // The editor hides its cursor before it opens help, and no field cursor may show while the help
  // window waits.
  EXPECT_FALSE(console->shown().cursor_visible);

  // Esc is read by the help window, not by the field, so it does not end the editing. The b then
  // goes to position 1, after the a typed before help.
  push(script({"a", key::ALT_H, key::ESC, "b", key::ENTER}));
  text.clear();
  EXPECT_EQ(input_field(w, 0, 0, text, "ttt", ' ', 0x70, "%cfg options%"), key::ENTER);
  EXPECT_EQ(text, "ab ");
}

// One run of a two-digit number field. want is the value after the field ends, which is the start
// value when Esc ended it.
struct NumberCase {
  const char* what;
  int start, min, max;
  std::vector<Key> keys;
  int want;
  Key want_key;
  int bells;
};

TEST_F(FieldTest, NumberFieldTakesOnlyNumbersInRange) {
  const Key E = key::ENTER;
  // In the corrected case 77 is above 50, so Enter rings and the cursor stays past the last digit;
  // two Backspaces empty the field before 42 is typed. Emptying the field gives 0, which is
  // accepted with a minimum of 0 but refused with a minimum of 1.
  const NumberCase cases[] = {
      {"a number in range", 5, 0, 99, script({"42", E}), 42, E, 0},
      {"starts with the value", 7, 0, 99, script({key::END, "3", E}), 73, E, 0},
      {"out of range is refused, then corrected", 5, 0, 50,
       script({"77", E, key::BACKSPACE, key::BACKSPACE, "42", E}), 42, E, 1},
      {"letters are refused", 5, 0, 99, script({"x", E}), 5, E, 1},
      {"an empty field counts as 0", 12, 0, 99, script({key::DEL, key::DEL, E}), 0, E, 0},
      {"an empty field below the range is refused", 12, 1, 99,
       script({key::DEL, key::DEL, E, "3", key::TAB}), 3, key::TAB, 1},
      {"Esc keeps the old value", 5, 0, 99, script({"9", key::ESC}), 5, key::ESC, 0},
      {"Esc keeps it even when out of range", 5, 0, 50, script({"99", key::ESC}), 5, key::ESC, 0},
      {"Ctrl-Y clears the number", 57, 0, 99, script({key::CTRL_Y, "3", E}), 3, E, 0},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.what);
    const int bells_before = console->bells();
    push(c.keys);
    int value = c.start;
    EXPECT_EQ(number_field(w, 0, 0, 2, value, c.min, c.max, 0x70, ""), c.want_key);
    EXPECT_EQ(value, c.want);
    EXPECT_EQ(console->bells() - bells_before, c.bells);
  }
}

// One date field run. start may have blanks where the slashes belong, since the field takes those
// two positions from its mask.
struct DateCase {
  const char* what;
  std::string start;
  std::vector<Key> keys;
  std::string want;
  Key want_key;
  int bells;
};

TEST_F(FieldTest, DateFieldTakesOnlyValidDates) {
  const Key E = key::ENTER;
  // The slashes are not cursor positions, so in the day 32 case two Rights lead from the month to
  // the first day digit. After the refusal two Lefts return there from the year, and 30 replaces
  // 32. With Esc the old text comes back untouched, its blanks not even turned into slashes.
  const DateCase cases[] = {
      {"blanks become slashes", "01 05 99", script({E}), "01/05/99", E, 0},
      {"month 13 is refused", "01 05 99", script({"13", E, key::HOME, "12", E}), "12/05/99", E, 1},
      {"month 0 is refused", "00 05 99", script({E, "01", key::DOWN}), "01/05/99", key::DOWN, 1},
      {"day 32 is refused", "12 31 99",
       script({key::RIGHT, key::RIGHT, "32", E, key::LEFT, key::LEFT, "30", E}), "12/30/99", E, 1},
      {"an empty date is refused", "", script({E, "010100", E}), "01/01/00", E, 1},
      {"Esc keeps the old text", "01 05 99", script({"99", key::ESC}), "01 05 99", key::ESC, 0},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.what);
    const int bells_before = console->bells();
    push(c.keys);
    std::string text = c.start;
    EXPECT_EQ(date_field(w, 0, 0, text, 0x70, ""), c.want_key);
    EXPECT_EQ(text, c.want);
    EXPECT_EQ(console->bells() - bells_before, c.bells);
  }
}

// With no keys queued the field draws once and then throws, so the screen shows the starting text
// before any editing.
TEST_F(FieldTest, DateFieldShowsSlashes) {
  std::string text = "07 04 96";
  EXPECT_THROW(date_field(w, 0, 1, text, 0x70, ""), OutOfKeys);
  EXPECT_EQ(screen_row_text(console->shown(), 6),
            blanks(10) + "│ 07/04/96" + blanks(21) + "│" + blanks(38));
}

TEST(ValidFieldDate, Cases) {
  // A part needs a digit in its second place: " 1" is taken, "1 " and two blanks are not.
  // "01/01/9" fails on its length of seven.
  const std::pair<const char*, bool> cases[] = {
      {"12/31/99", true},  {"01/01/00", true},  {" 1/ 5/ 0", true},  {"13/01/99", false},
      {"00/10/99", false}, {"01/32/99", false}, {"01/00/99", false}, {"  /01/99", false},
      {"1 /01/99", false}, {"01-01-99", false}, {"01/01/9", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(valid_field_date(text), valid) << text;
}

}  // namespace
}  // namespace koram
