/*
 * Loads list files in a temporary working directory and checks the list in memory, the printed or
 * shown text and the log koram.err. Each load gives an outcome, which reported() passes to the
 * batch or the screen reporter and turns into a yes or no. The directory has to be entered first,
 * because the list names and koram.err are relative to it. Tests that depend on time install a
 * test clock, so that waits and progress steps can be checked exactly.
 */
#include "file_list/file_list.h"
#include "file_list/save.h"
#include "file_list/sort.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "config/configuration.h"
#include "platform/files/text_reader.h"
#include "platform/machine/clock.h"
#include "platform/testing/headless.h"
#include "platform/testing/test_clock.h"
#include "tests/file_list/file_list_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace koram {
namespace {

// The reporters of a batch run and of the screen.
BatchReporter batch;
// The tests that use this reporter start a console first, with the keys its messages wait for
// already queued.
ScreenReporter sysop;

using test::first_line;
using test::fixture;
using test_support::TempCwd;

const std::string M(1, LINE_BREAK_MARK);

// ------------------------------------------------------------------- loading

class LoadFileList : public ::testing::Test {
 protected:
  void SetUp() override { default_configuration(config); }
  // Runs after every test, also one that an ASSERT ended early, so that an installed clock never
  // reaches the next test.
  void TearDown() override { test_clock_remove(); }

  OpenList open_list;
};

TEST_F(LoadFileList, BatchLoadPrintsItsLineAndKeepsTheList) {
  TempCwd dir;
  test_support::write_file("KOFILES.BBS", fixture("no_header.bbs"));
  ::testing::internal::CaptureStdout();
  // The name is given in lower case while the file's is in upper case; the load has to find it all
  // the same, as DOS would.
  ASSERT_TRUE(load_file_list_path(open_list.list, "kofiles.bbs", batch).reported(batch));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Loading files. One moment please...\n");
  EXPECT_EQ(open_list.list.last_entry(), 1);
  EXPECT_EQ(open_list.list.total_bytes_text, "1235801");
  open_list.list.clear();
  EXPECT_EQ(open_list.list.last_entry(), -1);
  EXPECT_TRUE(open_list.list.header.lines.empty());
}

TEST_F(LoadFileList, AMissingListInABatchRunIsLogged) {
  TempCwd dir;
  ::testing::internal::CaptureStdout();
  const area_entry one[] = {{"Area", "", "KOFILES.BBS", AREA_NORMAL}};
  EXPECT_FALSE(load_file_list(open_list.list, AreaTable(one), 0, batch).reported(batch));
  // The load returns as soon as the open fails, before it asks the reporter for a progress notice,
  // so nothing is printed.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  std::string log = test_support::read_file("koram.err");
  EXPECT_NE(log.find("\r\nKOFILES does not exist\r\n\r\n"), std::string::npos) << log;
}

TEST_F(LoadFileList, OtherFailuresNameThePathAndTheReason) {
  TempCwd dir;
  HeadlessConsole console;
  console->push_keys({key::ENTER});
  EXPECT_FALSE(load_file_list_path(open_list.list, "NODIR\\KOFILES.BBS", sysop).reported(sysop));
  EXPECT_TRUE(test::shows(console.backend(), "NODIR\\KOFILES.BBS"))
      << test::shown_text(console.backend());
  EXPECT_TRUE(test::shows(console.backend(), "No such file or directory"));
}

TEST_F(LoadFileList, AListThatCannotBeReadIsReportedAndNotKept) {
  TempCwd dir;
  // A directory in the list's place exists but cannot be read as a file, which gives a failure
  // other than a missing list.
  std::filesystem::create_directory("KOFILES.BBS");
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(load_file_list_path(open_list.list, "KOFILES.BBS", batch).reported(batch));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(open_list.list.last_entry(), -1);
  std::string log = test_support::read_file("koram.err");
  EXPECT_NE(log.find("\r\nKOFILES.BBS\r\nIs a directory\r\n"), std::string::npos) << log;
}

TEST_F(LoadFileList, OnScreenTheMarksAddedAreAnnounced) {
  TempCwd dir;
  test_support::write_file("KOFILES.BBS", fixture("awkward.bbs"));
  HeadlessConsole console;
  console->push_keys({key::ENTER});
  ASSERT_TRUE(load_file_list_path(open_list.list, "KOFILES.BBS", sysop).reported(sysop));
  // The queued ENTER is gone, so the remark did wait for a key.
  EXPECT_EQ(console->keys_left(), 0u);
  EXPECT_TRUE(test::shows(console.backend(), "Smileys added in file list."))
      << test::shown_text(console.backend());
  EXPECT_TRUE(test::shows(console.backend(), "Ctrl-S while in area will save this."));
  // A load with a remark still counts as done: the seven entries are kept.
  EXPECT_EQ(open_list.list.last_entry(), 6);
}

TEST_F(LoadFileList, ABatchLoadAddsTheMarksWithoutAWord) {
  TempCwd dir;
  test_support::write_file("KOFILES.BBS", fixture("awkward.bbs"));
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(load_file_list_path(open_list.list, "KOFILES.BBS", batch).reported(batch));
  // In a batch run the remark about added marks is dropped, though the marks themselves are added,
  // as the next check shows.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Loading files. One moment please...\n");
  EXPECT_NE(open_list.list.entries[1].lines[0].find(M), std::string::npos);  // TWO.ZIP
  // The text behind the list's Ctrl-Z is no entry: it is named, with the list.
  const std::string log = test_support::read_file("koram.err");
  EXPECT_NE(log.find("KOFILES.BBS\r\nNot an entry behind the end-of-file mark; left out: "
                     "Garbage after the end\r\n"),
            std::string::npos)
      << log;
}

TEST_F(LoadFileList, JunkBehindTheEndMarkIsLoggedAtMostTenLinesAndACount) {
  TempCwd dir;
  std::string junk;
  for (int i = 1; i <= 15; ++i) junk += "junk " + std::to_string(i) + "\r\n";
  test_support::write_file("KOFILES.BBS", fixture("no_header.bbs") + junk);
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(load_file_list_path(open_list.list, "KOFILES.BBS", batch).reported(batch));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(open_list.list.last_entry(), 1);
  const std::string log = test_support::read_file("koram.err");
  for (int i = 1; i <= 15; ++i) {
    // The line end belongs to the text searched for: without it "junk 1" would also be found in
    // "junk 10".
    const std::string line = "left out: junk " + std::to_string(i) + "\r\n";
    EXPECT_EQ(log.find(line) != std::string::npos, i <= 10) << i;
  }
  // 15 lines less the 10 logged one by one leave 5 for the count.
  EXPECT_NE(log.find("KOFILES.BBS\r\n5 more lines behind the end-of-file mark left out\r\n"),
            std::string::npos)
      << log;
}

TEST_F(LoadFileList, NoNoticeWithoutAddedMarks) {
  TempCwd dir;
  test_support::write_file("KOFILES.BBS", fixture("no_header.bbs"));
  HeadlessConsole console;
  ASSERT_TRUE(
      load_file_list_path(open_list.list, "KOFILES.BBS", sysop).reported(sysop));  // no key is read
  EXPECT_FALSE(test::shows(console.backend(), "Smileys"));
}

// Remembers row 12 of every screen presented, and lets the test clock move on
// by a tenth of a second each time.
class ProgressRecorder : public HeadlessBackend {
 public:
  void present(const Screen& s) override {
    HeadlessBackend::present(s);
    // The load shows a new count only when 100 ms have passed since the last one. A step of
    // exactly 100 makes the next entry due at once, so no count is skipped.
    test_clock_advance_ms(100);
    std::string row;
    // Columns 30 to 58 are the window's 29 characters from border to border.
    for (int c = 30; c < 59; ++c) row += static_cast<char>(s.at(12, c).ch);
    rows.push_back(row);
  }
  std::vector<std::string> rows;
};

TEST_F(LoadFileList, TheProgressWindowCountsTheEntries) {
  TempCwd dir;
  std::string text;
  for (int i = 0; i < 500; ++i)
    text += first_line("F" + std::to_string(i), "0,001", "01-01-95", "d") + "\r\n";
  test_support::write_file("KOFILES.BBS", text);
  // Has to come before the load, which takes its first time for the progress count from the clock.
  test_clock_install(1000000);
  auto backend = std::make_unique<ProgressRecorder>();
  // The console takes over the backend, so this plain pointer is the way to its rows, and it must
  // not be used after console_stop().
  ProgressRecorder* recorder = backend.get();
  console_start(std::move(backend));
  bool loaded = load_file_list_path(open_list.list, "KOFILES.BBS", sysop).reported(sysop);
  std::vector<std::string> rows = recorder->rows;
  // Stopped ahead of the asserts: a failing ASSERT leaves the test at once and would leave the
  // console running.
  console_stop();
  ASSERT_TRUE(loaded);
  ASSERT_FALSE(rows.empty());
  // The window's border is at row 10, column 30: "Loading file area:" is on
  // its second inside row, from its second inside column.
  EXPECT_EQ(rows.front(), "\xB3 Loading file area:        \xB3");
  // The first row was presented before any entry was read. That present moved the clock on by 100
  // ms, so the very first entry is already counted.
  EXPECT_EQ(rows[1], "\xB3 Loading file area: 1      \xB3");
  EXPECT_EQ(rows.back(), "\xB3 Loading file area: 500    \xB3");
  EXPECT_EQ(open_list.list.last_entry(), 499);
}

TEST_F(LoadFileList, ALockedListIsTriedFourTimes) {
  TempCwd dir;
  test_support::write_file("KOFILES.BBS", fixture("no_header.bbs"));
  test::LockHolder holder(dir.path() + "/KOFILES.BBS");
  HeadlessConsole console;
  test_clock_install(1000000);
  // Queued in place of a key that would end the wait, so that each countdown runs to its end.
  console->push_keys({HeadlessBackend::PAUSE});
  long long before = now_ms();
  EXPECT_FALSE(load_file_list_path(open_list.list, "KOFILES.BBS", sysop).reported(sysop));
  long long waited = now_ms() - before;
  // Four countdowns of five seconds, one after each failed attempt.
  EXPECT_GE(waited, 20000);
  // Four countdowns make 4 x 5 = 20 seconds of the test clock; a fifth would reach 25.
  EXPECT_LT(waited, 25000);
  EXPECT_EQ(open_list.list.last_entry(), -1);
}

TEST_F(LoadFileList, AKeyEndsTheWaitForALockedList) {
  TempCwd dir;
  test_support::write_file("KOFILES.BBS", fixture("no_header.bbs"));
  test::LockHolder holder(dir.path() + "/KOFILES.BBS");
  HeadlessConsole console;
  test_clock_install(1000000);
  console->push_keys({key::ESC});
  long long before = now_ms();
  EXPECT_FALSE(load_file_list_path(open_list.list, "KOFILES.BBS", sysop).reported(sysop));
  // Under one second means that the key ended not just the running countdown but the remaining
  // tries too.
  EXPECT_LT(now_ms() - before, 1000);
  EXPECT_EQ(console->keys_left(), 0u);
}

// A batch run that gives a list up says so in koram.err: one that another
// program holds after the four tries, one the user may not read at once.
TEST_F(LoadFileList, ABatchRunLogsEveryListItGivesUp) {
  TempCwd dir;
  test_support::write_file("KOFILES.BBS", fixture("no_header.bbs"));
  test_clock_install(1000000);
  {
    // The lock and the console last only to the end of this block, so the second half meets a list
    // that is free and fails for its permissions alone.
    test::LockHolder holder(dir.path() + "/KOFILES.BBS");
    HeadlessConsole console;
    console->push_keys({HeadlessBackend::PAUSE});
    EXPECT_FALSE(load_file_list_path(open_list.list, "KOFILES.BBS", batch).reported(batch));
  }
  const std::string log = test_support::read_file("koram.err");
  EXPECT_NE(log.find("\r\nKOFILES.BBS\r\nis in use by another program.\r\n"), std::string::npos)
      << log;

  // With the first log gone, what is read below can only come from the second load.
  std::filesystem::remove("koram.err");
  // The other user must be able to create koram.err in this directory, while the list, with mode
  // 0600, stays readable to its owner only.
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  ASSERT_EQ(chmod("KOFILES.BBS", 0600), 0);
  const int result = test_support::run_unprivileged([this] {
    const long long before = now_ms();
    const bool loaded = load_file_list_path(open_list.list, "KOFILES.BBS", batch).reported(batch);
    const std::string log = test_support::read_file("koram.err");
    // The installed clock would have been moved on by a countdown, so an unchanged time shows that
    // a refused list is not tried again.
    return !loaded && now_ms() == before &&
           log.find("\r\nKOFILES.BBS\r\nPermission denied\r\n") != std::string::npos;
  });
  // Has to be asked before the result is compared with 0, or a machine without such a user would
  // fail the test instead of skipping it.
  if (result == test_support::NO_UNPRIVILEGED_USER) GTEST_SKIP() << "no unprivileged user";
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace koram
