// --history and --restore, run as a sysop's script runs the program.
#include "frame/history_commands.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "tests/file_ops/kept_fixture.h"
#include "tests/frame/bbs_fixture.h"
#include "tests/support/split_run.h"

namespace koram {
namespace {

using test::BbsFixture;
using test::deleted_item;
using test::entry_line;
using test::KeptFixture;
using test::replaced_item;

namespace fs = std::filesystem;

using ProgramRun = test_support::SplitRun;

// The program on the fixture's BBS, its standard output and standard error
// kept apart.
ProgramRun run_program(const std::string& args) {
  return test_support::run_split(std::string("'") + KORAM_BINARY + "' '/DIR=C:\\BBS' " + args);
}

// A JSON document read back by SQLite's own JSON reader: one line a member
// of the array, its fields joined by '|' (null for a JSON null). Empty when
// the document is no JSON array.
std::vector<std::string> json_rows(const std::string& json) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT json_extract(value, '$.id') || '|' || json_extract(value, '$.time')"
                     " || '|' || ifnull(json_extract(value, '$.area'), 'null') || '|' ||"
                     " json_extract(value, '$.path') || '|' || json_extract(value, '$.size')"
                     " || '|' || json_extract(value, '$.action')"
                     " FROM json_each(?) WHERE json_type(?) = 'array'",
                     -1, &st, nullptr);
  sqlite3_bind_text(st, 1, json.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 2, json.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(st, 0);
    rows.emplace_back(text == nullptr ? "(incomplete)" : reinterpret_cast<const char*>(text));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

class HistoryCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    default_configuration(config);
    int err = 0;
    ASSERT_TRUE(save_configuration(err)) << err;
    bbs_.add_area("First", list1_);
    bbs_.add_area("Second", list2_);
  }

  // Three items, kept in this order, an hour ago and later, well within the
  // time the history keeps them: KOFAREA.DAT by the area editor, area 2's
  // B.ZIP deleted, area 1's list replaced by /SF1.
  void keep_three() {
    area_file_ =
        kept_.keep("BBS/KOFAREA.DAT", "old records", replaced_item({}, hour_ago_, "area editor"));
    b_zip_ = kept_.keep("AREA2/B.ZIP", "bytes of B", deleted_item(2, {b_line_}, hour_ago_ + 1000));
    list1_item_ =
        kept_.keep("AREA1/KOFILES.BBS", "old list", replaced_item(1, hour_ago_ + 2000, "/SF1"));
  }

  std::string list(int n) const { return BbsFixture::read(bbs_.list_path(n)); }

  BbsFixture bbs_;
  KeptFixture kept_{bbs_};
  const std::string list1_ = entry_line("A.ZIP", "0,001", "01-01-95", "A");
  const std::string list2_ = entry_line("C.ZIP", "0,001", "01-01-95", "C");
  const std::string b_line_ = test_support::first_line("B.ZIP", "0,010", "02-03-01", "Bee");
  const std::time_t hour_ago_ = std::time(nullptr) - 3600;
  KeptItem area_file_, b_zip_, list1_item_;
};

// A time as the history shows it: ISO 8601 in UTC, or (table) in the local
// time, which the tests make UTC.
constexpr const char* LOCAL = "%Y-%m-%d %H:%M:%S";
std::string time_text(std::time_t t, const char* format = "%Y-%m-%dT%H:%M:%SZ") {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, format, &tm);
  return text;
}

TEST_F(HistoryCommand, ListsWhatIsKeptNewestFirst) {
  keep_three();
  const std::string list1 =
      list1_item_.id + "|" + time_text(hour_ago_ + 2000) + "|1|C:\\AREA1\\KOFILES.BBS|8|/SF1";
  const std::string b_zip =
      b_zip_.id + "|" + time_text(hour_ago_ + 1000) + "|2|C:\\AREA2\\B.ZIP|10|D";
  const std::string area_file =
      area_file_.id + "|" + time_text(hour_ago_) + "|null|C:\\BBS\\KOFAREA.DAT|11|area editor";
  const struct {
    const char* args;
    std::vector<std::string> rows;
  } cases[] = {
      {"--history --json", {list1, b_zip, area_file}},
      {"--json --history --areas=2", {b_zip}},
      {"--history --json --areas=1-2", {list1, b_zip}},
      {"--history --json --areas=3", {}},
  };
  for (const auto& c : cases) {
    const ProgramRun r = run_program(c.args);
    EXPECT_EQ(r.status, 0) << c.args << "\n" << r.err;
    EXPECT_EQ(r.err, "") << c.args;
    EXPECT_EQ(json_rows(r.out), c.rows) << c.args << "\n" << r.out;
    EXPECT_EQ(r.out.front(), '[') << c.args;
  }

  // The table: one line of column names, then the items in the same order,
  // the paths as wide as the widest, sizes and areas to the right.
  test_support::ScopedEnv utc("TZ", "UTC");
  const ProgramRun r = run_program("--history");
  EXPECT_EQ(r.status, 0) << r.err;
  const auto id = [](const KeptItem& item) {
    return item.id + std::string(4 - item.id.size(), ' ');
  };
  EXPECT_EQ(r.out, "ID  TIME                 AREA  PATH                        SIZE  ACTION\n" +
                       id(list1_item_) + time_text(hour_ago_ + 2000, LOCAL) +
                       "     1  C:\\AREA1\\KOFILES.BBS           8  /SF1\n" + id(b_zip_) +
                       time_text(hour_ago_ + 1000, LOCAL) +
                       "     2  C:\\AREA2\\B.ZIP                10  D\n" + id(area_file_) +
                       time_text(hour_ago_, LOCAL) +
                       "     -  C:\\BBS\\KOFAREA.DAT            11  area editor\n");
}

TEST_F(HistoryCommand, RestoresADeletedFileAndItsEntry) {
  keep_three();
  const ProgramRun r = run_program("--restore=" + b_zip_.id);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "C:\\AREA2\\B.ZIP: Restored\n");
  EXPECT_EQ(BbsFixture::read(bbs_.root() / "AREA2/B.ZIP"), "bytes of B");
  EXPECT_EQ(list(2), b_line_ + "\r\n" + list2_ + "\x1A");
  // Once back, it is no longer in the history; the list its entry went
  // into is kept in its stead, so that too can be undone.
  const std::vector<std::string> rows = json_rows(run_program("--history --json --areas=2").out);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].ends_with(std::string("|2|C:\\AREA2\\kofiles.bbs|") +
                                std::to_string(list2_.size()) + "|restore " + b_zip_.id))
      << rows[0];
}

TEST_F(HistoryCommand, RestoreSaysWhatItCannotDo) {
  keep_three();
  bbs_.write("AREA2/B.ZIP", "another B");
  const struct {
    std::string id;
    std::string err;
  } cases[] = {
      {"99", "No kept item 99; see koram --history\n"},
      {"B.ZIP", "No kept item B.ZIP; see koram --history\n"},
      {b_zip_.id, "C:\\AREA2\\B.ZIP: Another file has this name now; nothing restored\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun r = run_program("--restore=" + c.id);
    EXPECT_EQ(r.status, 3) << c.id;
    EXPECT_EQ(r.err, c.err) << c.id;
    EXPECT_EQ(r.out, "\n\nError: Exit Code = 3\n") << c.id;
  }
  EXPECT_EQ(BbsFixture::read(bbs_.root() / "AREA2/B.ZIP"), "another B");
  EXPECT_EQ(list(2), list2_);
  EXPECT_TRUE(kept_.history().item(b_zip_.id));
}

// What /SF1 replaced comes back byte for byte, and the sorted list it
// replaced in turn is kept by the restore, so restoring that brings the
// sorted list back.
TEST_F(HistoryCommand, ASortIsUndoneAndTheUndoToo) {
  const std::string unsorted = "Header\r\n" + entry_line("Z.ZIP", "0,001", "01-01-95", "Z") +
                               entry_line("M.ZIP", "0,001", "01-01-95", "M");
  bbs_.write(bbs_.list_path(1), unsorted);
  ASSERT_EQ(run_program("/SF1").status, 0);
  const std::string sorted = list(1);
  ASSERT_NE(sorted, unsorted);

  // The newest item of area 1 and its action.
  const auto newest = [] {
    const std::vector<std::string> rows = json_rows(run_program("--history --json --areas=1").out);
    EXPECT_FALSE(rows.empty());
    return rows.empty() ? std::string() : rows.front();
  };
  const std::string sort_item = newest();
  const std::string sort_id = sort_item.substr(0, sort_item.find('|'));
  EXPECT_TRUE(
      sort_item.ends_with("|1|C:\\AREA1\\kofiles.bbs|" + std::to_string(unsorted.size()) + "|/SF1"))
      << sort_item;

  ProgramRun r = run_program("--restore=" + sort_id);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "C:\\AREA1\\kofiles.bbs: Restored as it stood before /SF1\n");
  EXPECT_EQ(list(1), unsorted);

  const std::string undo_item = newest();
  const std::string undo_id = undo_item.substr(0, undo_item.find('|'));
  EXPECT_TRUE(undo_item.ends_with("|" + std::to_string(sorted.size()) + "|restore " + sort_id))
      << undo_item;
  r = run_program("--restore=" + undo_id);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(list(1), sorted);
}

}  // namespace
}  // namespace koram
