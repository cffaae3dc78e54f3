/*
 * Checks the error window, the entries of koram.err, the in-use countdown and the yes/no answers
 * without a real terminal. The window tests start a headless console, queue keys, make the call
 * and compare cells of the screen last shown. Where a countdown or a time stamp matters, an
 * installed test clock supplies the time.
 */
#include "dialog/messages.h"

#include <cstdlib>
#include <ctime>
#include <memory>

#include <gtest/gtest.h>

#include "config/configuration.h"
#include "platform/files/dos_file.h"
#include "platform/machine/clock.h"
#include "platform/terminal/cp437.h"
#include "platform/testing/headless.h"
#include "platform/testing/screen_text.h"
#include "platform/testing/test_clock.h"
#include "tests/support/lock_holder.h"
#include "tests/support/recording_console.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

using test_support::LockHolder;
using test_support::read_file;
using test_support::TempCwd;
using test_support::write_file;

class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override { default_configuration(config); }
  // The clock is shared by the whole program, so it is taken away even when a test has failed.
  void TearDown() override { test_clock_remove(); }
};

// Columns col .. col+n-1 of a row of the screen last shown, as UTF-8.
std::string shown_cells(const HeadlessBackend& b, int row, int col, int n) {
  // The screen holds code page 437 bytes; converted, they compare with box characters typed as
  // UTF-8 in the tests.
  return cp437_to_utf8(test_support::cells(b.shown(), row, col, n));
}

TEST_F(MessagesTest, ErrorWindowIsAtLeastEighteenWideAndWaitsForAKey) {
  HeadlessConsole console;
  console->push_keys({key::SPACE});
  // The texts ask for 1 + 4 and 0 + 4 columns, so the minimum of 18 wins. With its corners the
  // window covers columns 10 to 29, and the first check reads two cells more on either side.
  report_error("X", "", false);
  EXPECT_EQ(shown_cells(console.backend(), 9, 8, 24), "  ┌[ ERROR ]─────────┐  ");
  EXPECT_EQ(shown_cells(console.backend(), 11, 10, 20), "│  X               │");
  EXPECT_EQ(shown_cells(console.backend(), 14, 10, 20), "└────Press a key...┘");
  EXPECT_EQ(console->bells(), 1);
  EXPECT_EQ(console->keys_left(), 0u);
  // The window is gone and what was under it is back.
  EXPECT_EQ(screen_row_text(screen(), 11), std::string(80, ' '));
}

TEST_F(MessagesTest, ErrorWindowWidthFollowsTheLongerText) {
  HeadlessConsole console;
  console->push_keys({key::ENTER});
  report_error(std::string(40, 'a'), std::string(10, 'b'), false);
  // 44 columns inside plus the two corners.
  EXPECT_EQ(shown_cells(console.backend(), 9, 10, 1), "┌");
  // The left corner is at column 10, so the right one is at 10 + 44 + 1 = 55.
  EXPECT_EQ(shown_cells(console.backend(), 9, 55, 1), "┐");
}

TEST_F(MessagesTest, LoggedReportsAppendThreeLinesWithTheTimeStamp) {
  TempCwd dir;
  setenv("TZ", "UTC", 1);
  tzset();
  test_clock_install(1767272709);  // Thu, Jan 01, 2026 13:05:09 UTC
  report_error("Error reading C:\\KO\\KOFAREA.DAT", "Permission denied", true);
  // An empty second text still gets its line, which keeps the entry at three lines. No LogArea is
  // alive here, so no area line follows.
  report_error("second", "", true);
  EXPECT_EQ(read_file("koram.err"),
            "Thu, Jan 01,2026  01:05:09 PM\r\nError reading C:\\KO\\KOFAREA.DAT\r\n"
            "Permission denied\r\n"
            "Thu, Jan 01,2026  01:05:09 PM\r\nsecond\r\n\r\n");
}

TEST_F(MessagesTest, WaitInUseCountsDownThenTheOpenSucceedsOnceTheLockIsGone) {
  TempCwd dir;
  write_file("KOFAREA.DAT", "data");
  HeadlessConsole console;
  test_clock_install(1000000);
  LockHolder holder(dir.path() + "/KOFAREA.DAT");

  DosFile f;
  // Shows that the lock really blocks the open; otherwise the success at the end would prove
  // nothing.
  ASSERT_FALSE(f.open("KOFAREA.DAT", Access::read, Share::deny_write));
  EXPECT_EQ(f.error(), EACCES);
  console->push_keys({HeadlessBackend::PAUSE});
  long long before = now_ms();
  EXPECT_TRUE(wait_in_use("KOFAREA.DAT", "read"));
  long long waited = now_ms() - before;
  // The countdown compares whole seconds and looks about every 100 ms, so it ends shortly after
  // the fifth second has passed.
  EXPECT_GE(waited, 5000);
  EXPECT_LT(waited, 6100);
  // The last pass showed 0 seconds left.
  EXPECT_EQ(shown_cells(console.backend(), 13, 10, 30), "│  Press any key to abort 0   ");
  EXPECT_EQ(shown_cells(console.backend(), 12, 10, 50),
            "│  One moment please, I will try to read it again.");
  holder.release();
  EXPECT_TRUE(f.open("KOFAREA.DAT", Access::read, Share::deny_write));
}

// Remembers each second the countdown showed.
class CountdownRecorder : public HeadlessBackend {
 public:
  void present(const Screen& s) override {
    HeadlessBackend::present(s);
    // Row 13 is inside row 4 of the window at row 8, and column 36 is inside column 25 of the
    // window at column 10: the place of the digit.
    char c = static_cast<char>(s.at(13, 36).ch);
    // Several screens show the same second, so a repeated digit is kept once.
    if (seen.empty() || seen.back() != c) seen.push_back(c);
  }
  std::string seen;
};

TEST_F(MessagesTest, TheCountdownShowsFiveDownToZero) {
  auto backend = std::make_unique<CountdownRecorder>();
  // The console takes ownership of the backend, so a plain pointer is kept to reach it afterwards.
  CountdownRecorder* recorder = backend.get();
  console_start(std::move(backend));
  test_clock_install(2000000);
  recorder->push_keys({HeadlessBackend::PAUSE});
  EXPECT_TRUE(wait_in_use("KOFILES.BBS", "save"));
  // Copied before console_stop, after which the recorder must not be used any more.
  std::string seen = recorder->seen;
  console_stop();
  EXPECT_EQ(seen, "543210");
}

TEST_F(MessagesTest, AKeyAbortsTheCountdownAndIsConsumed) {
  HeadlessConsole console;
  test_clock_install(1000000);
  console->push_keys({Key{0x1071}, key::ENTER});  // q, then Enter
  long long before = now_ms();
  EXPECT_FALSE(wait_in_use("C:\\KO\\KOFAREA.DAT", "read"));
  EXPECT_LT(now_ms() - before, 1000);
  // Only the key that broke off the wait was taken; the next one is still there for the caller.
  EXPECT_EQ(read_key(), key::ENTER);
}

// Answers are judged by the low byte of the key, the character: 0x314E holds 0x4E, N. Other keys
// follow the default, so 0x1E61, an a, is a yes where yes is the default.
TEST(YesNo, AnswersFollowTheCapitalLetter) {
  EXPECT_FALSE(answer_yes_default(key::ESC));
  EXPECT_FALSE(answer_yes_default(0x314E));  // N
  EXPECT_FALSE(answer_yes_default(0x316E));  // n
  EXPECT_TRUE(answer_yes_default(key::ENTER));
  EXPECT_TRUE(answer_yes_default(0x1E61));
  EXPECT_TRUE(answer_no_default(0x1559));  // Y
  EXPECT_TRUE(answer_no_default(0x1579));  // y
  EXPECT_FALSE(answer_no_default(key::ENTER));
  EXPECT_FALSE(answer_no_default(key::ESC));
}

}  // namespace
}  // namespace koram
