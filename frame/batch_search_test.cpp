// The main menu's text search over the areas, one area at a time.
#include <gtest/gtest.h>

#include <string>

#include "areas/area_table.h"
#include "config/configuration.h"
#include "file_list/file_list.h"
#include "frame/batch.h"
#include "frame/command_line.h"
#include "platform/terminal/list_view.h"
#include "platform/testing/headless.h"
#include "tests/areas/area_fixture.h"
#include "tests/support/entry_text.h"
#include "tests/support/recording_console.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

// Drives run_on_area with RUN_SEARCH over a two-area table whose lists are real files in a test
// directory. Keys are queued on a headless console before the run, and the tests then compare the
// answer with the keys left over, the screen or the list file. Esc in the viewer must end in
// RUN_STOPPED, the other keys tried lead on to the next match, and an area without entries is
// answered RUN_NEXT.
ScreenReporter sysop;

using test::AreaDir;

std::string entry_line(const std::string& name, const std::string& description) {
  return test_support::first_line(name, "1,000", "01-02-94", description) + "\r\n";
}

using test_support::cells;
using test_support::read_file;

class SearchRun : public ::testing::Test {
 protected:
  void SetUp() override {
    default_configuration(config);
    const area_entry areas[] = {
        {"Files", "C:\\FILES\\", "C:\\FILES\\KOFILES.BBS", AREA_NORMAL},
        {"Empty", "C:\\EMPTY\\", "C:\\EMPTY\\KOFILES.BBS", AREA_NORMAL},
    };
    work.areas = AreaTable(areas, AreaDir::location());
    AreaDir::write(files_list(), list_);
    // No line here is an entry, so last_entry() stays below 0 and run_job leaves the search out
    // for area index 1.
    AreaDir::write(dir_.drive_path('C', "EMPTY/KOFILES.BBS"), "Header line only\r\n");
  }
  void TearDown() override { default_configuration(config); }
  std::filesystem::path files_list() const { return dir_.drive_path('C', "FILES/KOFILES.BBS"); }

  // Matches for "zip" in entries 0 and 2.
  const std::string list_ = "Area header\r\n" + entry_line("GAMES.ZIP", "Arcade games") +
                            entry_line("README.TXT", "Read me") +
                            entry_line("TOOLS.ARJ", "Unpack with PKUNZIP");
  AreaDir dir_;
  HeadlessConsole console_;
  Workspace work;
};

TEST_F(SearchRun, EscInTheViewerStopsTheRun) {
  console_->push_keys({key::ESC});
  EXPECT_EQ(run_on_area(work, RUN_SEARCH, 0, sysop, "zip"), RUN_STOPPED);
  EXPECT_EQ(console_->keys_left(), 0u);
  const Screen& shown = console_->shown();
  // The first match in the viewer, over the status window of the run.
  EXPECT_EQ(cells(shown, 6, 0, 20), "\xBA    1:  Arcade game");
  EXPECT_EQ(cells(shown, 21, 33, 15), "Working on Area");
  // The window counts areas from 1: area_index 0 is shown as 1.
  EXPECT_EQ(cells(shown, 22, 39, 4), "1   ");
  EXPECT_EQ(work.open_list.list.last_entry(), -1) << "the list is released";
  EXPECT_EQ(read_file(files_list()), list_) << "a search writes nothing back";
}

TEST_F(SearchRun, OtherKeysGoOnToTheNextArea) {
  // A view left from an earlier visit does not shorten the search.
  work.open_list.view = list_view{2, 0, 2, 2, 2};
  // One key for each match: ENTER leaves entry 0, SPACE entry 2. run_job puts a fresh view in
  // place of the old one before it searches; a search begun at the old position could miss a match
  // and leave a key unread.
  console_->push_keys({key::ENTER, key::SPACE});
  EXPECT_EQ(run_on_area(work, RUN_SEARCH, 0, sysop, "zip"), RUN_NEXT);
  EXPECT_EQ(console_->keys_left(), 0u) << "both matches were shown";
  EXPECT_EQ(read_file(files_list()), list_);
}

TEST_F(SearchRun, AnAreaWithoutEntriesIsNotSearched) {
  EXPECT_EQ(run_on_area(work, RUN_SEARCH, 1, sysop, "zip"), RUN_NEXT);
  EXPECT_EQ(console_->keys_left(), 0u);
}

}  // namespace
}  // namespace koram
