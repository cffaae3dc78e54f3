/*
 * These tests pin down the scripted console: pushed keys come back in order, a pause counts as no
 * key yet, and the end of the script throws OutOfKeys instead of blocking. Timed waits are
 * measured on the test clock. The remaining tests write cells straight into the screen and read
 * them back, as shown at a key read or as text.
 */
#include "platform/testing/headless.h"

#include <gtest/gtest.h>

#include "platform/machine/clock.h"
#include "platform/testing/test_clock.h"

namespace koram {
namespace {

constexpr Key PAUSE = HeadlessBackend::PAUSE;

class HeadlessTest : public testing::Test {
 protected:
  // Runs whether or not the test installed the clock; otherwise an installed test clock would
  // carry over into later tests.
  void TearDown() override { test_clock_remove(); }
  HeadlessConsole console;
};

TEST_F(HeadlessTest, KeysComeInScriptOrderThenRunOut) {
  console->push_keys({key::DOWN, key::ENTER});
  console->push_text("a+");
  EXPECT_TRUE(key_waiting());
  EXPECT_EQ(read_key(), key::DOWN);
  EXPECT_EQ(read_key(), key::ENTER);
  // The low byte is the character itself: 0x61 is 'a', 0x2B is '+'.
  EXPECT_EQ(read_key(), 0x1E61);
  EXPECT_EQ(read_key(), 0x0D2B);
  EXPECT_FALSE(key_waiting());
  EXPECT_THROW(read_key(), OutOfKeys);
  EXPECT_THROW(console->wait_key(-1), OutOfKeys);
}

TEST(HeadlessKeys, TypedCharacters) {
  struct Case {
    unsigned char c;
    Key expected;
  };
  const Case cases[] = {
      {'A', 0x1E41},          {'a', 0x1E61},      {'+', 0x0D2B},      {'$', 0x0524},
      {' ', key::SPACE},      {'\r', key::ENTER}, {'\n', key::ENTER}, {'\t', key::TAB},
      {'\b', key::BACKSPACE}, {27, key::ESC},     {4, key::CTRL_D},   {19, key::CTRL_S},
      {0x82, 0x0082},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HeadlessBackend::key_for_char(c.c), c.expected) << "char " << int(c.c);
}

TEST_F(HeadlessTest, PauseMeansNoKeyYet) {
  test_clock_install(1000);
  const long long start = now_ms();
  console->push_keys({PAUSE, key::ESC});
  EXPECT_FALSE(key_waiting());
  EXPECT_FALSE(wait_for_key(1000));
  EXPECT_FALSE(wait_for_key(500));
  EXPECT_EQ(now_ms() - start, 1500);  // timed waits let the test clock run
  // Neither timed wait consumed the pause, so it still counts beside Esc.
  EXPECT_EQ(console->keys_left(), 2u);
  EXPECT_EQ(read_key(), key::ESC);  // reading passes the pause
  EXPECT_EQ(console->keys_left(), 0u);
}

TEST_F(HeadlessTest, WaitingForEverPassesPausesButNotTheEnd) {
  // The last pause makes key_waiting answer false after F1; the endless wait then passes it and
  // meets the end.
  console->push_keys({PAUSE, PAUSE, key::F1, PAUSE});
  EXPECT_TRUE(wait_for_key(-1));
  EXPECT_EQ(read_key(), key::F1);
  EXPECT_FALSE(key_waiting());
  EXPECT_THROW(wait_for_key(-1), OutOfKeys);
}

TEST_F(HeadlessTest, EndlessPollingFailsInsteadOfHanging) {
  // With an empty script the loop has no other way out than the exception from key_waiting.
  EXPECT_THROW(
      {
        while (!key_waiting()) {
        }
      },
      OutOfKeys);
}

TEST_F(HeadlessTest, ReadingAKeyShowsTheScreen) {
  console->push_keys({key::ESC});
  screen().at(3, 4) = Cell{'X', 0x1E};
  EXPECT_NE(screen_difference(console->shown(), screen()), "");
  read_key();
  EXPECT_EQ(console->shown().at(3, 4), (Cell{'X', 0x1E}));
  EXPECT_EQ(screen_difference(console->shown(), screen()), "");
}

TEST_F(HeadlessTest, ScreenAsText) {
  screen().at(0, 0) = Cell{0xC9, 0x1F};
  screen().at(0, 79) = Cell{0x02, 0x70};
  screen().at(24, 1) = Cell{'z', 0x07};
  std::string middle_attrs;
  for (int i = 0; i < 78; ++i) middle_attrs += "07";
  EXPECT_EQ(row_text(0), "╔" + std::string(78, ' ') + "☻");
  EXPECT_EQ(row_attrs(0), "1F" + middle_attrs + "70");

  std::string expected = row_text(0);
  // Rows are joined by newlines with none after the last; untouched rows are 80 blanks.
  for (int r = 1; r < 24; ++r) expected += "\n" + std::string(80, ' ');
  expected += "\n z" + std::string(78, ' ');
  EXPECT_EQ(screen_text(), expected);
  EXPECT_EQ(row_text(25), "");
}

}  // namespace
}  // namespace koram
