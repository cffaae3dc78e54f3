/*
 * Checks the history on its own, against a database and kept files in a temporary folder. The
 * fixture opens the database, and add() writes a small kept file and records it under a time the
 * test picks, so order and age are exact. The tests then read the items back, forget some, prune
 * with chosen limits or reopen the database, and compare both the records and the files on disk.
 */
#include "history/history.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace koram {
namespace {

using test_support::TempDir;
using test_support::write_file;

class HistoryTest : public testing::Test {
 protected:
  // EXPECT_TRUE does not stop a constructor, so a failed open shows up here with its reason and
  // the test body still runs.
  HistoryTest() {
    std::string why;
    history_ = History::open_at(dir_ / "koram-history.db", why);
    EXPECT_TRUE(history_) << why;
  }
  // Records a kept file of size bytes, kept at time.
  std::string add(const std::string& name, std::int64_t time, std::uint64_t size) {
    // The caller picks time freely, so an item can be made older than one added before it. Nothing
    // is created at host_path; only the kept file exists.
    KeptItem item;
    item.time = time;
    item.dos_path = "C:\\FILES\\" + name;
    item.host_path = dir_ / name;
    item.kept_path = dir_ / ("kept-" + name);
    item.size = size;
    item.action = "save";
    write_file(item.kept_path, std::string(size, 'x'));
    std::string why;
    EXPECT_TRUE(history_->record(item, why)) << why;
    return item.id;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const KeptItem& item : history_->items())
      out.push_back(item.dos_path.substr(sizeof "C:\\FILES\\" - 1));
    return out;
  }

  // Declared before history_, so the folder is there before the database is opened and outlives
  // it.
  TempDir dir_;
  std::unique_ptr<History> history_;
};

TEST_F(HistoryTest, ItemsComeNewestFirstAndARecordWithoutItsFileIsDropped) {
  add("A", 100, 1);
  const std::string b = add("B", 300, 1);
  add("C", 200, 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"B", "C", "A"}));

  std::filesystem::remove(dir_ / "kept-C");
  EXPECT_EQ(names(), (std::vector<std::string>{"B", "A"}));
  // Gone from the database too, not only passed over.
  std::filesystem::path kept_c = dir_ / "kept-C";
  // With the file back in place, an items() that only skipped records without a file would list C
  // again.
  write_file(kept_c, "back");
  EXPECT_EQ(names(), (std::vector<std::string>{"B", "A"}));

  ASSERT_TRUE(history_->item(b));
  EXPECT_EQ(history_->item(b)->time, 300);
  EXPECT_FALSE(history_->item("x1"));
  EXPECT_FALSE(history_->item(""));
}

TEST_F(HistoryTest, ForgettingAnItemBroughtBackKeepsItsFileOnlyWhenAsked) {
  const std::string a = add("A", 100, 1);
  const std::string b = add("B", 200, 1);
  std::string why;
  ASSERT_TRUE(history_->forget(a, true, why)) << why;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "kept-A"));
  ASSERT_TRUE(history_->forget(b, false, why)) << why;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "kept-B"));
  EXPECT_TRUE(history_->items().empty());
  // A second forget of the same id finds no record and must fail.
  EXPECT_FALSE(history_->forget(b, false, why));
  // An id is never given again.
  const std::string c = add("C", 300, 1);
  // Both earlier records are gone by now, so an id counted from the records still present could
  // repeat one.
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
}

TEST_F(HistoryTest, TheEntryOfADeletedFileComesBackLineByLine) {
  KeptItem item;
  item.time = 5;
  item.area = 12;
  item.kept_path = dir_ / "kept";
  item.deleted_file = true;
  item.entry_lines = {"GAME.ZIP  1,000  01-02-95  \x81ber game", "", "  | second"};
  write_file(item.kept_path, "x");
  std::string why;
  ASSERT_TRUE(history_->record(item, why)) << why;
  const std::optional<KeptItem> back = history_->item(item.id);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->deleted_file);
  EXPECT_EQ(back->area, 12);
  // The empty middle line stays; the text is the bytes as they were.
  EXPECT_EQ(back->entry_lines, (std::vector<std::string>{"GAME.ZIP  1,000  01-02-95  \x81ber game",
                                                         "", "  | second"}));
}

TEST_F(HistoryTest, WhatIsKeptTooLongOrBeyondTheBytesGoesOldestFirst) {
  constexpr std::int64_t DAY = 86400;
  const std::int64_t now = 100 * DAY;
  add("OLD", now - 31 * DAY, 10);
  add("MONTH", now - 29 * DAY, 10);
  add("WEEK", now - 7 * DAY, 10);
  add("DAY", now - DAY, 10);
  add("NOW", now, 10);

  // Thirty days: only the one kept 31 days ago goes.
  Pruned p = history_->prune(now, Retention{30, 1000}, {});
  // The five items take 50 bytes, well under 1000, so age alone decides.
  EXPECT_EQ(p.items, 1u);
  EXPECT_EQ(p.bytes, 10u);
  EXPECT_EQ(names(), (std::vector<std::string>{"NOW", "DAY", "WEEK", "MONTH"}));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "kept-OLD"));

  // 25 bytes: the oldest go until 20 remain.
  p = history_->prune(now, Retention{30, 25}, {});
  // 40 bytes are left: MONTH goes and leaves 30, still over 25; WEEK goes and leaves 20, which
  // fits.
  EXPECT_EQ(p.items, 2u);
  EXPECT_EQ(names(), (std::vector<std::string>{"NOW", "DAY"}));

  // Exactly at the limit nothing goes; nought days removes everything older
  // than now.
  EXPECT_EQ(history_->prune(now, Retention{30, 20}, {}).items, 0u);
  // The limit is strict: NOW, kept at exactly now, stays, and only DAY is older.
  EXPECT_EQ(history_->prune(now, Retention{0, 20}, {}).items, 1u);
  EXPECT_EQ(names(), (std::vector<std::string>{"NOW"}));
}

TEST_F(HistoryTest, RetentionSettingsStayForLaterRuns) {
  EXPECT_EQ(history_->retention().days, 30);
  EXPECT_EQ(history_->retention().bytes, std::uint64_t{1} << 30);
  std::string why;
  ASSERT_TRUE(history_->set_retention(10, std::nullopt, why)) << why;
  // Set in two calls, so the second must leave the 10 days of the first alone.
  ASSERT_TRUE(history_->set_retention(std::nullopt, 5000, why)) << why;
  // The first object is destroyed before the database is opened again, so the values can only come
  // from the file.
  history_.reset();
  history_ = History::open_at(dir_ / "koram-history.db", why);
  ASSERT_TRUE(history_);
  EXPECT_EQ(history_->retention().days, 10);
  EXPECT_EQ(history_->retention().bytes, 5000u);
}

TEST_F(HistoryTest, ADatabaseThatCannotBeOpenedSaysWhy) {
  std::string why;
  EXPECT_FALSE(History::open_at(dir_ / "no/such/dir/koram-history.db", why));
  EXPECT_NE(why.find("no/such/dir/koram-history.db"), std::string::npos) << why;
}

}  // namespace
}  // namespace koram
