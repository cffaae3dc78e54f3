#include "platform/files/file_actions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

#include "tests/support/temp_dir.h"

namespace koram {
namespace {

using test_support::TempDir;

class FileActionsTest : public testing::Test {
 protected:
  FileActionsTest() { dir_.write("LIST.BBS", "keep"); }
  std::string file() const { return dir_ / "LIST.BBS"; }
  TempDir dir_;
};

TEST_F(FileActionsTest, RenameNeverReplaces) {
  dir_.write("other.bbs", "other");
  int err = 0;
  EXPECT_FALSE(rename_file(file(), dir_ / "other.bbs", err));
  EXPECT_EQ(err, EACCES);
  EXPECT_FALSE(rename_file(file(), dir_ / "OTHER.BBS", err));  // same name to DOS
  EXPECT_EQ(err, EACCES);
  EXPECT_EQ(dir_.read("LIST.BBS"), "keep");
  EXPECT_EQ(dir_.read("other.bbs"), "other");

  ASSERT_TRUE(rename_file(dir_.path() + "/list.bbs", dir_ / "NEW.BBS", err));
  EXPECT_EQ(dir_.names(), (std::set<std::string>{"NEW.BBS", "other.bbs"}));
  EXPECT_FALSE(rename_file(file(), dir_ / "X", err));
  EXPECT_EQ(err, ENOENT);
}

TEST_F(FileActionsTest, DeleteMakeDirectoryExists) {
  int err = 0;
  EXPECT_TRUE(file_exists(dir_.path() + "/list.bbs"));
  EXPECT_FALSE(directory_exists(file()));
  ASSERT_TRUE(make_directory(dir_ / "Sub", err));
  EXPECT_TRUE(directory_exists(dir_ / "SUB"));
  EXPECT_FALSE(file_exists(dir_ / "SUB"));
  EXPECT_FALSE(make_directory(dir_ / "sub", err));
  EXPECT_EQ(err, EEXIST);
  ASSERT_TRUE(delete_file(dir_.path() + "/List.Bbs", err));
  EXPECT_FALSE(file_exists(file()));
  EXPECT_FALSE(delete_file(file(), err));
  EXPECT_EQ(err, ENOENT);
}

}  // namespace
}  // namespace koram
