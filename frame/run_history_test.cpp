// The history as the program keeps it for a run: what a command on the file
// area screen replaces or deletes is kept under that command's name.
#include "frame/run_history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frame/area_commands.h"
#include "history/history.h"
#include "platform/files/file_keeper.h"
#include "platform/files/replace.h"
#include "tests/screen/area_screen_fixture.h"

namespace koram {
namespace {

using area_screen_test::AreaScreen;
using area_screen_test::entry_line;

class RunHistoryTest : public AreaScreen {
 protected:
  Workspace work{test_files_area(), {}};
};

TEST_F(RunHistoryTest, DeleteAndSaveOnTheScreenAreKeptUnderTheirNames) {
  const std::string game = entry_line("GAME.ZIP", "1,000", "01-02-94", "A game");
  write_list({"Header", game, entry_line("TOOL.ZIP", "1,000", "01-02-94", "A tool")});
  const std::string old_list = list_bytes();
  test::AreaDir::write(dir.drive_path('C', "FILES/GAME.ZIP"), "game");
  {
    const RunHistory history(work, RunOptions{}, true);
    ASSERT_NE(installed_file_keeper(), nullptr);
    // D on the first entry, yes; Ctrl-S; Esc leaves the area.
    keys({key::letter('D'), key::letter('Y'), key::CTRL_S, key::ESC});
    enter_area(work, 0);
  }
  EXPECT_EQ(installed_file_keeper(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir.drive_path('C', "FILES/GAME.ZIP")));

  std::string why;
  const std::unique_ptr<History> history = History::open(why);
  ASSERT_TRUE(history) << why;
  const std::vector<KeptItem> items = history->items();
  ASSERT_EQ(items.size(), 2u);
  // The save came last.
  EXPECT_EQ(items[0].action, "save");
  EXPECT_EQ(items[0].area, 1);
  EXPECT_FALSE(items[0].deleted_file);
  EXPECT_EQ(items[0].dos_path, "C:\\FILES\\KOFILES.BBS");
  EXPECT_EQ(test_support::read_file(items[0].kept_path), old_list);
  EXPECT_EQ(items[1].action, "D");
  EXPECT_EQ(items[1].area, 1);
  EXPECT_TRUE(items[1].deleted_file);
  EXPECT_EQ(items[1].entry_lines, std::vector<std::string>{game});
  EXPECT_EQ(test_support::read_file(items[1].kept_path), "game");
  // Both at the top of drive C:, none in the area's folder.
  for (const KeptItem& item : items)
    EXPECT_EQ(std::filesystem::path(item.kept_path).parent_path(),
              dir.drive_path('C', ".koram-history"));
}

TEST_F(RunHistoryTest, RetentionGivenOnceIsKeptAndAppliedWhenTheRunWrites) {
  write_list({"Header"});
  RunOptions run;
  run.keep_days = 0;
  {
    const RunHistory history(work, run, false);
    int err = 0;
    const KeepingJob job("/H1", 1);
    ASSERT_TRUE(replace_file("C:\\FILES\\KOFILES.BBS", "new", err));
  }
  std::string why;
  std::unique_ptr<History> history = History::open(why);
  ASSERT_EQ(history->items().size(), 1u);
  EXPECT_EQ(history->items()[0].action, "/H1");
  history.reset();
  // The clock moves on; a run that only reads leaves the item, a run that
  // writes applies the nought days kept from the run before.
  test_clock_advance_ms(2000);
  { const RunHistory reading(work, RunOptions{}, false); }
  history = History::open(why);
  EXPECT_EQ(history->items().size(), 1u);
  EXPECT_EQ(history->retention().days, 0);
  history.reset();
  { const RunHistory writing(work, RunOptions{}, true); }
  history = History::open(why);
  EXPECT_TRUE(history->items().empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir.drive_path('C', ".koram-history")));
}

}  // namespace
}  // namespace koram
