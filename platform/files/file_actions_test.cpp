/*
 * Tests renaming, deleting, making directories and giving a file a second name, in a temporary
 * directory that starts with just LIST.BBS. Many calls spell a name in another case than on disk,
 * since a name counts as taken whatever its case. Listing the directory afterwards shows that no
 * stray file was left. The copying test needs a second file system and is skipped where /dev/shm
 * does not provide one.
 */
#include "platform/files/file_actions.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <set>
#include <string>

#include "tests/support/temp_dir.h"

namespace koram {
namespace {

using test_support::ScopedEnv;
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

  // The source is found under list.bbs, and the new name is stored as given.
  ASSERT_TRUE(rename_file(dir_.path() + "/list.bbs", dir_ / "NEW.BBS", err));
  EXPECT_EQ(dir_.names(), (std::set<std::string>{"NEW.BBS", "other.bbs"}));
  // file() still spells LIST.BBS, which the rename above took away, so the source is now missing.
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
  // "sub" finds the existing Sub, so mkdir fails instead of making a second directory.
  EXPECT_FALSE(make_directory(dir_ / "sub", err));
  EXPECT_EQ(err, EEXIST);
  ASSERT_TRUE(delete_file(dir_.path() + "/List.Bbs", err));
  EXPECT_FALSE(file_exists(file()));
  EXPECT_FALSE(delete_file(file(), err));
  EXPECT_EQ(err, ENOENT);
}

// 2001-02-03 04:05:06 UTC.
constexpr time_t LINK_TIME = 981173106;

// Follows symbolic links. A failed stat is reported but does not stop the test, and the zeroed
// structure is returned.
struct stat status_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st;
}

// A second name for a file is the file itself where a link can be made, and
// never takes a name that is there already, in any case.
TEST_F(FileActionsTest, LinkOrCopyGivesASecondNameNeverATakenOne) {
  int err = 0;
  ASSERT_TRUE(link_or_copy(file(), dir_ / "COPY.BBS", err)) << err;
  // Equal inode numbers show a hard link; a copy would have its own inode.
  EXPECT_EQ(status_of(dir_ / "COPY.BBS").st_ino, status_of(file()).st_ino);
  for (const char* taken : {"COPY.BBS", "copy.bbs"}) {
    err = 0;
    EXPECT_FALSE(link_or_copy(dir_ / "LIST.BBS", dir_ / taken, err)) << taken;
    EXPECT_EQ(err, EEXIST) << taken;
  }
  EXPECT_FALSE(link_or_copy(dir_ / "NONE.BBS", dir_ / "NEW.BBS", err));
  EXPECT_EQ(err, ENOENT);
  EXPECT_EQ(dir_.names(), (std::set<std::string>{"LIST.BBS", "COPY.BBS"}));
}

// To another file system the file is copied: the same bytes, permissions and
// modification time, and the name only once complete.
TEST_F(FileActionsTest, LinkOrCopyCopiesToAnotherFileSystem) {
  // Optional so that the directory is created while TMPDIR points to /dev/shm, yet lives on after
  // the variable is restored.
  std::optional<TempDir> other;
  {
    ScopedEnv tmp("TMPDIR", "/dev/shm");
    other.emplace();
  }
  if (status_of(other->path()).st_dev == status_of(dir_.path()).st_dev)
    GTEST_SKIP() << "/dev/shm is no other file system here";
  // Neither 0640 nor a time in 2001 is what a fresh file would normally get, so finding them on
  // the copy shows they were carried over.
  ASSERT_EQ(chmod(file().c_str(), 0640), 0);
  const struct timespec times[2] = {{LINK_TIME, 0}, {LINK_TIME, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file().c_str(), times, 0), 0);
  int err = 0;
  ASSERT_TRUE(link_or_copy(file(), *other / "COPY.BBS", err)) << err;
  EXPECT_EQ(other->read("COPY.BBS"), "keep");
  const struct stat copy = status_of(*other / "COPY.BBS");
  EXPECT_EQ(copy.st_mode & 07777, 0640u);
  EXPECT_EQ(copy.st_mtime, LINK_TIME);
  // Only the finished name is left, with no temporary file beside it.
  EXPECT_EQ(other->names(), (std::set<std::string>{"COPY.BBS"}));
  EXPECT_FALSE(link_or_copy(file(), *other / "COPY.BBS", err));
  EXPECT_EQ(err, EEXIST);
}

}  // namespace
}  // namespace koram
