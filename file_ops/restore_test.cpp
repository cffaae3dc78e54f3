/*
 * Runs restore_kept_item on a deleted file with a list entry and on a replaced list. Each test
 * puts an item into the history, calls the restore and compares the answer with what is then on
 * disk. A refused restore must leave the list as it was. Where another program holds the list, a
 * key pushed beforehand is what ends the wait.
 */
#include "file_ops/restore.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "areas/area_table.h"
#include "config/configuration.h"
#include "platform/testing/headless.h"
#include "tests/file_ops/kept_fixture.h"
#include "tests/frame/bbs_fixture.h"
#include "tests/support/lock_holder.h"
#include "tests/support/recording_console.h"

namespace koram {
namespace {

using test::BbsFixture;
using test::deleted_item;
using test::entry_line;
using test::KeptFixture;
using test::replaced_item;

namespace fs = std::filesystem;

// 2001-02-03 04:05:06 UTC, the time the deleted file had.
constexpr std::time_t FILE_TIME = 981173106;

// A failed stat fails the test and gives 0, since st starts zeroed.
std::time_t mtime_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
  return st.st_mtime;
}

class Restore : public ::testing::Test {
 protected:
  void SetUp() override {
    default_configuration(config);
    config.default_sort = 1;  // by file name
    // The fixture calls this area 1 while the loaded table has it at index 0, hence list_path(1)
    // beside areas_.at(0) below.
    bbs_.add_area("Files", list_);
    areas_.location = BbsFixture::location();
    ASSERT_EQ(areas_.load(true), 0);
  }

  fs::path c(const std::string& rel) const { return bbs_.root() / rel; }
  std::string list() const { return BbsFixture::read(bbs_.list_path(1)); }

  // B.ZIP deleted from area 1's list, which held A.ZIP, B.ZIP and C.ZIP.
  KeptItem deleted_b() {
    // b_ ends in CR LF, so its last two characters are cut: the kept entry holds lines without
    // line ends, and the merged list has them again.
    return kept_.keep("AREA1/B.ZIP", "bytes of B",
                      deleted_item(1, {b_.substr(0, b_.size() - 2), "\x02 more of B"}, 100),
                      FILE_TIME);
  }

  BbsFixture bbs_;
  // Built from bbs_, so it must stay declared after it: members are initialised in the order of
  // declaration.
  KeptFixture kept_{bbs_};
  AreaTable areas_;
  test_support::RecordingConsole console_;
  const std::string b_ = entry_line("B.ZIP", "0,010", "02-03-01", "Bee");
  // Has neither a B.ZIP line nor a closing Ctrl-Z; a list written by the merge gains both.
  const std::string list_ = "Header\r\n" + entry_line("A.ZIP", "0,001", "01-01-95", "A") +
                            entry_line("C.ZIP", "0,001", "01-01-95", "C");
};

TEST_F(Restore, ADeletedFileComesBackWithItsTimeAndItsEntry) {
  const KeptItem item = deleted_b();
  const RestoreAnswer done = restore_kept_item(kept_.history(), item, &areas_, 1);
  EXPECT_EQ(done.kind, RestoreAnswer::restored) << done.second;
  EXPECT_EQ(done.first, "C:\\AREA1\\B.ZIP");
  EXPECT_EQ(BbsFixture::read(c("AREA1/B.ZIP")), "bytes of B");
  EXPECT_EQ(mtime_of(c("AREA1/B.ZIP")), FILE_TIME);
  // Merged at its place by name, continuation line and all.
  EXPECT_EQ(list(), "Header\r\n" + entry_line("A.ZIP", "0,001", "01-01-95", "A") + b_ +
                        "\x02 more of B\r\n" + entry_line("C.ZIP", "0,001", "01-01-95", "C") +
                        "\x1A");
  // Brought back, it is kept no more.
  EXPECT_FALSE(kept_.history().item(item.id));
  EXPECT_FALSE(fs::exists(item.kept_path));
}

TEST_F(Restore, NothingIsRestoredOverAnotherFileOfTheName) {
  const KeptItem item = deleted_b();
  bbs_.write("AREA1/B.ZIP", "another B");
  const RestoreAnswer done = restore_kept_item(kept_.history(), item, &areas_, 1);
  EXPECT_EQ(done.kind, RestoreAnswer::name_taken);
  EXPECT_EQ(done.first, "C:\\AREA1\\B.ZIP");
  EXPECT_EQ(done.second, "Another file has this name now; nothing restored");
  EXPECT_EQ(BbsFixture::read(c("AREA1/B.ZIP")), "another B");
  EXPECT_EQ(list(), list_);
  EXPECT_TRUE(kept_.history().item(item.id));
}

// A list another program holds, and the sysop breaks the wait off: the file's
// name goes again, so nothing at all has changed.
TEST_F(Restore, AListThatCannotTakeTheEntryLeavesTheFileDeleted) {
  const KeptItem item = deleted_b();
  {
    test_support::LockHolder holder(bbs_.list_path(1));
    // With attempts 0 the wait has no limit and the holder keeps its lock throughout this scope,
    // so the key must be queued before the call.
    console_->push_key(HeadlessBackend::key_for_char('x'));
    const RestoreAnswer done = restore_kept_item(kept_.history(), item, &areas_, 0);
    EXPECT_EQ(done.kind, RestoreAnswer::failed);
    // The list is what could not be had, so its path is reported and not that of B.ZIP.
    EXPECT_EQ(done.first, std::string(areas_.at(0).list_file));
    EXPECT_EQ(done.second, "In use by another program; nothing restored");
  }
  EXPECT_FALSE(fs::exists(c("AREA1/B.ZIP")));
  EXPECT_EQ(list(), list_);
  EXPECT_TRUE(kept_.history().item(item.id));
  EXPECT_TRUE(fs::exists(item.kept_path));
}

// A replaced list comes back byte for byte, also where the list is gone; the
// item stays, so it can be restored again.
TEST_F(Restore, AKeptListComesBackByteForByte) {
  // The text lacks a final newline and a Ctrl-Z, so a list parsed and written anew, as a merge
  // does it, would not compare equal.
  const std::string old = "Old header\r\n" + b_ + "no end mark";
  const KeptItem item = kept_.keep("AREA1/KOFILES.BBS", old, replaced_item(1, 100, "/SF1"));
  // The first round replaces a standing list, the second has to make the file anew from the same
  // item.
  for (const bool gone : {false, true}) {
    if (gone) fs::remove(bbs_.list_path(1));
    const RestoreAnswer done = restore_kept_item(kept_.history(), item, nullptr, 1);
    EXPECT_EQ(done.kind, RestoreAnswer::restored) << done.second;
    EXPECT_EQ(done.first, "C:\\AREA1\\KOFILES.BBS");
    EXPECT_EQ(done.second, "Restored as it stood before /SF1");
    EXPECT_EQ(list(), old) << gone;
    EXPECT_TRUE(kept_.history().item(item.id));
  }
}

TEST_F(Restore, AListHeldByAnotherProgramIsNotRestored) {
  const KeptItem item = kept_.keep("AREA1/KOFILES.BBS", "old", replaced_item(1, 100, "save"));
  test_support::LockHolder holder(bbs_.list_path(1));
  console_->push_key(HeadlessBackend::key_for_char('x'));
  const RestoreAnswer done = restore_kept_item(kept_.history(), item, nullptr, 0);
  EXPECT_EQ(done.kind, RestoreAnswer::failed);
  EXPECT_EQ(done.second, "In use by another program; nothing restored");
  // Let go before the list is read; the holder would otherwise last until the test ends.
  holder.release();
  EXPECT_EQ(list(), list_);
}

}  // namespace
}  // namespace koram
