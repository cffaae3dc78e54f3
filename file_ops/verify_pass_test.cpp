/*
 * Drives verify_sizes_on_screen with queued keys over a generated list and files of known sizes.
 * The fixture keeps the screen shown at each key read, so the tests can look at the question as
 * well as at the resulting entries, view and return value. Entry FILE0001.ZIP has a wrong size
 * unless a test corrects it, which makes a pass report a change even when no entry goes.
 */
#include "file_ops/verify_pass.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/terminal/list_view.h"
#include "screen/file_area.h"
#include "tests/screen/area_screen_fixture.h"

namespace koram {
namespace {

ScreenReporter sysop;

using area_screen_test::AreaScreen;
using area_screen_test::numbered_entries;
using area_screen_test::text_of;

Key ch(char c) { return HeadlessBackend::key_for_char(static_cast<unsigned char>(c)); }

// The number is padded to four digits, so 5 gives FILE0005.ZIP, which fills the 12 columns of the
// name.
std::string name_of(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "FILE%04d.ZIP", n);
  return name;
}

class VerifyPass : public AreaScreen {
 protected:
  // Entries FILE0001.ZIP ... of 1,000 bytes; every file on disk holds 1,000
  // bytes except those missing and FILE0001.ZIP, which has 1,500.
  void load(int n, const std::set<int>& missing, int selected) {
    write_list(numbered_entries(n));
    for (int i = 1; i <= n; ++i) {
      const auto path = dir.drive_path('C', "FILES/" + name_of(i));
      // Files of an earlier load in the same test may still be there: FILE0001.ZIP exists after
      // load(3, {3}, 0) and must be gone for load(1, {1}, 0).
      std::filesystem::remove(path);
      if (!missing.count(i)) test::AreaDir::write(path, std::string(i == 1 ? 1500 : 1000, 'x'));
    }
    ASSERT_TRUE(load_file_list(open_.list, areas_, 0, sysop).reported(sysop));
    open_.view = fresh_list_view(open_.list.last_entry());
    // selected counts steps down from the first entry, so 2 puts the highlight on FILE0003.ZIP.
    for (int i = 0; i < selected; ++i) move_highlight(open_, Direction::down);
  }
  std::string first_line(int index) const {
    return std::string(open_.list.entries[static_cast<std::size_t>(index)].lines[0]);
  }
  // How many kept screens show the not-found question.
  int questions() const {
    // Only screens kept since seen was last cleared are counted, one for each key read.
    int n = 0;
    for (std::size_t k = 0; k < keys_read(); ++k)
      n += text_of(at_key(k), 15).find("Not found in directory.") != std::string::npos ? 1 : 0;
    return n;
  }

  AreaTable areas_ = test_files_area();
  OpenList open_;
};

TEST_F(VerifyPass, TheAnswersToTheNotFoundQuestion) {
  ListWindow window;
  // Missing: 5 (Y), 10 (O), 20 (Enter), 30 (N).
  load(40, {5, 10, 20, 30}, 2);
  keys({ch('Y'), ch('o'), key::ENTER, ch('n')});
  EXPECT_TRUE(verify_sizes_on_screen(open_, areas_, 0));
  EXPECT_EQ(backend_->keys_left(), 0u);
  // Y and Enter each remove an entry, so 40 become 38 and the last index is 37.
  EXPECT_EQ(open_.list.last_entry(), 37);
  EXPECT_EQ(first_line(0).substr(0, 21), "FILE0001.ZIP    1,500");
  EXPECT_EQ(first_line(4).substr(0, 12), "FILE0006.ZIP");
  // An index is the file's number less one, less the entries removed ahead of it: 10 - 1 - 1 = 8
  // here, and 30 - 1 - 2 = 27 for FILE0030.ZIP.
  EXPECT_EQ(first_line(8).substr(0, 21), "FILE0010.ZIP  OFFLINE");
  EXPECT_EQ(first_line(18).substr(0, 12), "FILE0021.ZIP");
  EXPECT_EQ(first_line(27).substr(0, 21), "FILE0030.ZIP    1,000");
  // The question shows the entry's first line; the highlight stands on it.
  const Screen& s = at_key(0);
  const std::string shown = "│ FILE0005.ZIP    1,000  01-02-94  File number 5 ";
  EXPECT_EQ(text_of(s, 13).substr(0, shown.size()), shown);
  EXPECT_NE(text_of(s, 15).find("│ Not found in directory. Remove from KOFILES.BBS? [Y/n/o] "),
            std::string::npos);
  EXPECT_EQ(text_of(s, LIST_WINDOW_ROW + 4).substr(0, 13), " FILE0005.ZIP");
  // Two of 40 removed with the highlight on entry 3: it comes back on entry
  // 15, on the window's last row.
  list_view want;
  want.last = 37;
  want.top = 0;
  want.bottom = 14;
  want.row = 14;
  want.selected = 14;
  EXPECT_EQ(open_.view, want);
  EXPECT_EQ(text_of(screen(), LIST_WINDOW_ROW + 14).substr(0, 13), " FILE0016.ZIP");
}

TEST_F(VerifyPass, CapitalAndSmallOBothMarkTheEntryOffline) {
  load(4, {2, 3}, 0);
  keys({ch('O'), ch('o')});
  EXPECT_TRUE(verify_sizes_on_screen(open_, areas_, 0));
  EXPECT_EQ(backend_->keys_left(), 0u);
  EXPECT_EQ(questions(), 2);
  EXPECT_EQ(open_.list.last_entry(), 3);
  EXPECT_EQ(first_line(1).substr(0, 21), "FILE0002.ZIP  OFFLINE");
  EXPECT_EQ(first_line(2).substr(0, 21), "FILE0003.ZIP  OFFLINE");
}

TEST_F(VerifyPass, EscEndsThePassKeepingWhatChanged) {
  load(5, {2, 3}, 0);
  keys({key::ESC});
  EXPECT_TRUE(verify_sizes_on_screen(open_, areas_, 0));
  EXPECT_EQ(backend_->keys_left(), 0u);
  // The pass stops at FILE0002.ZIP, so FILE0003.ZIP is never asked about; the result is still true
  // because the size of the first entry was rewritten before that.
  EXPECT_EQ(questions(), 1);
  EXPECT_EQ(open_.list.last_entry(), 4);
  EXPECT_EQ(first_line(0).substr(0, 21), "FILE0001.ZIP    1,500");
}

TEST_F(VerifyPass, TheLastAndTheOnlyEntryRemoved) {
  load(3, {3}, 0);
  keys({ch('y')});
  EXPECT_TRUE(verify_sizes_on_screen(open_, areas_, 0));
  EXPECT_EQ(open_.list.last_entry(), 1);
  EXPECT_EQ(first_line(1).substr(0, 12), "FILE0002.ZIP");
  // No entry follows the removed one, so the highlight ends on the new last entry.
  EXPECT_EQ(open_.view.selected, 1);

  // Drops the screens of the first pass, so that questions() below counts the second alone.
  backend_->seen.clear();
  load(1, {1}, 0);
  keys({ch('y')});
  EXPECT_TRUE(verify_sizes_on_screen(open_, areas_, 0));
  EXPECT_EQ(questions(), 1);
  EXPECT_EQ(open_.list.last_entry(), -1);
  EXPECT_EQ(open_.view, fresh_list_view(-1));

  // Nothing missing and nothing to correct: no question, no change.
  backend_->seen.clear();
  load(3, {}, 1);
  // Matches the 1,500 bytes on disk; with the listed 1,000 the pass would rewrite the size and
  // answer true.
  write_column(open_.list.entries[0], SIZE_COLUMN, "    1,500");
  EXPECT_FALSE(verify_sizes_on_screen(open_, areas_, 0));
  EXPECT_EQ(keys_read(), 0u);
}

}  // namespace
}  // namespace koram
