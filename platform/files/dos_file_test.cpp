/*
 * Exercises DosFile on real files in a temporary directory: which locks refuse an open, how its
 * own locks look to others, and how reads, writes and errors come out. Two tests work from tables
 * pairing a lock or an open with the expected result, so a new sharing rule means a new column or
 * row. LockHolder supplies the foreign lock, and would_conflict looks from the other side by
 * probing the lock an open DosFile holds. A foreign lock must be confirmed as held before the
 * opens are tried, or a success would prove nothing.
 */
#include "platform/files/dos_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "platform/files/file_error.h"
#include "tests/support/lock_holder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace koram {
namespace {

using test_support::LockHolder;
using test_support::NO_UNPRIVILEGED_USER;
using test_support::run_unprivileged;
using test_support::TempDir;

// Byte 4294967296, far past the end of the four-byte test file. Locks may cover bytes beyond the
// end, so a whole-file lock still meets one placed here. The shift is done in off_t because 32 is
// too wide for an int.
constexpr off_t kDosBoxShareByte = off_t{1} << 32;

// Whether a lock of the given type over [start, start+len) would conflict
// with a lock someone holds. OFD locks on another open file description
// conflict even inside one process, so this sees our own DosFile's lock.
bool would_conflict(const std::string& path, short type, off_t start, off_t len) {
  // Closing this descriptor afterwards leaves the DosFile's lock alone, since an OFD lock belongs
  // to its own open file description. A classic record lock would be dropped by any close of the
  // file in the same process.
  int fd = ::open(path.c_str(), O_RDWR);
  EXPECT_GE(fd, 0);
  struct flock fl;
  // The OFD commands fail with EINVAL unless l_pid is 0.
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  EXPECT_EQ(fcntl(fd, F_OFD_GETLK, &fl), 0);
  ::close(fd);
  // The kernel sets l_type to F_UNLCK when the lock could be placed, and otherwise overwrites fl
  // with a conflicting lock.
  return fl.l_type != F_UNLCK;
}

class DosFileTest : public testing::Test {
 protected:
  DosFileTest() { dir_.write("LIST.BBS", "keep"); }
  std::string file() const { return dir_ / "LIST.BBS"; }
  TempDir dir_;
};

TEST_F(DosFileTest, LockHeldByAnotherProgram) {
  // A start and length of 0 cover the whole file. The record lock on bytes 100 to 109 lies past
  // the content yet must still refuse deny_write and deny_all, while deny_none takes no lock and
  // always gets through.
  const struct {
    const char* what;
    int cmd;
    short type;
    off_t start, len;
    bool deny_none_ok, deny_write_ok, deny_all_ok;
  } cases[] = {
      {"OFD write lock", F_OFD_SETLK, F_WRLCK, 0, 0, true, false, false},
      {"OFD read lock", F_OFD_SETLK, F_RDLCK, 0, 0, true, true, false},
      {"record lock", F_SETLK, F_WRLCK, 100, 10, true, false, false},
      {"DOSBox-X deny all", F_SETLK, F_WRLCK, kDosBoxShareByte, 1, true, false, false},
      {"DOSBox-X deny write", F_SETLK, F_RDLCK, kDosBoxShareByte, 1, true, true, false},
  };
  for (const auto& c : cases) {
    LockHolder child(file(), LockHolder::Checks::quiet, {c.cmd, c.type, c.start, c.len});
    ASSERT_TRUE(child.locked()) << c.what;
    const struct {
      Access access;
      Share share;
      bool ok;
    } opens[] = {
        {Access::read, Share::deny_none, c.deny_none_ok},
        {Access::read, Share::deny_write, c.deny_write_ok},
        {Access::write, Share::deny_write, c.deny_write_ok},
        {Access::read, Share::deny_all, c.deny_all_ok},
        {Access::read_write, Share::deny_all, c.deny_all_ok},
    };
    for (const auto& o : opens) {
      // A new DosFile for each open, so its destructor drops the lock; a deny_write lock left over
      // would refuse the deny_all opens that follow.
      DosFile f;
      EXPECT_EQ(f.open(file(), o.access, o.share), o.ok) << c.what << " share " << int(o.share);
      if (!o.ok) {
        EXPECT_EQ(f.error(), EACCES) << c.what;
        EXPECT_FALSE(f.is_open());
      }
    }
    // With the holder gone even the strictest mode must succeed, which shows that the refusals
    // came from its lock.
    child.release();
    DosFile f;
    EXPECT_TRUE(f.open(file(), Access::read, Share::deny_all)) << c.what;
  }
  EXPECT_EQ(error_text(EACCES), "Permission denied");
}

TEST_F(DosFileTest, OurLocksAsOthersSeeThem) {
  // Read with deny_all and write with deny_write need the second descriptor from take_lock,
  // because fd_ has the wrong access mode for the lock.
  const struct {
    Access access;
    Share share;
    bool blocks_readers;  // other programs' shared locks
    bool blocks_writers;
  } cases[] = {
      {Access::read, Share::deny_none, false, false},
      {Access::read, Share::deny_write, false, true},
      {Access::write, Share::deny_write, false, true},
      {Access::read, Share::deny_all, true, true},
      {Access::write, Share::deny_all, true, true},
      {Access::read_write, Share::deny_all, true, true},
  };
  for (const auto& c : cases) {
    DosFile f;
    ASSERT_TRUE(f.open(file(), c.access, c.share)) << error_text(f.error());
    for (off_t start : {off_t{0}, kDosBoxShareByte}) {
      SCOPED_TRACE("access " + std::to_string(int(c.access)) + " share " +
                   std::to_string(int(c.share)) + " at " + std::to_string(start));
      EXPECT_EQ(would_conflict(file(), F_RDLCK, start, 1), c.blocks_readers);
      EXPECT_EQ(would_conflict(file(), F_WRLCK, start, 1), c.blocks_writers);
    }
    // The probe over the whole file would also find a lock left behind on lock_fd_.
    f.close();
    EXPECT_FALSE(would_conflict(file(), F_WRLCK, 0, 0));
  }
}

TEST_F(DosFileTest, CreateDoesNotTruncateAFileInUse) {
  LockHolder child(file(), LockHolder::Checks::quiet, {F_OFD_SETLK, F_RDLCK, 0, 0});
  ASSERT_TRUE(child.locked());
  DosFile f;
  EXPECT_FALSE(f.create(file(), Share::deny_all));
  EXPECT_EQ(f.error(), EACCES);
  EXPECT_EQ(dir_.read("LIST.BBS"), "keep");
}

TEST_F(DosFileTest, ReadWriteSeekAppend) {
  DosFile f;
  EXPECT_FALSE(f.create(file(), Share::deny_all, /*create_new=*/true));
  EXPECT_EQ(f.error(), EEXIST);
  ASSERT_TRUE(f.create(file(), Share::deny_all));
  EXPECT_EQ(f.size(), 0);
  ASSERT_TRUE(f.write("hello world"));
  EXPECT_EQ(f.tell(), 11);
  // Offset 6 of 11 leaves 5 bytes, so the 16-byte read comes back short and the next one returns
  // 0.
  ASSERT_TRUE(f.seek(6));
  char buf[16] = {};
  EXPECT_EQ(f.read(buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf, 5), "world");
  EXPECT_EQ(f.read(buf, sizeof buf), 0);
  ASSERT_TRUE(f.flush());
  f.close();

  ASSERT_TRUE(f.open_append(file(), Share::deny_write));
  ASSERT_TRUE(f.write("!\r\n"));
  f.close();
  ASSERT_TRUE(f.open_append(dir_ / "new.err", Share::deny_write));
  ASSERT_TRUE(f.write("x"));
  f.close();
  EXPECT_EQ(dir_.read("LIST.BBS"), "hello world!\r\n");
  EXPECT_EQ(dir_.read("new.err"), "x");

  EXPECT_FALSE(f.open(dir_ / "missing", Access::read, Share::deny_none));
  EXPECT_EQ(f.error(), ENOENT);
  EXPECT_FALSE(f.open(dir_.path(), Access::read, Share::deny_write));
  EXPECT_EQ(f.error(), EISDIR);
}

TEST_F(DosFileTest, APermissionErrorIsNotAFileInUse) {
  {
    LockHolder child(file());
    DosFile f;
    EXPECT_FALSE(f.open(file(), Access::read, Share::deny_write));
    EXPECT_EQ(f.error(), EACCES);
    EXPECT_TRUE(f.in_use());
  }
  // Other users must be able to search the directory, so that EACCES comes from opening the file
  // itself. That failure happens in open_host, before take_lock could set in_use_.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(file().c_str(), 0), 0);
  const int result = run_unprivileged([&] {
    DosFile f;
    return !f.open(file(), Access::read, Share::deny_write) && f.error() == EACCES && !f.in_use();
  });
  if (result == NO_UNPRIVILEGED_USER) GTEST_SKIP() << "no unprivileged user to run as";
  EXPECT_EQ(result, 0);
}

TEST_F(DosFileTest, OnlyRegularFilesAreOpened) {
  const std::string fifo = dir_ / "FIFO";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  // A writer on the FIFO, so that an open that took it would not wait.
  const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  dir_.mkdir("DIR");
  const struct {
    std::string path;
    int err;
  } cases[] = {
      {fifo, NOT_A_REGULAR_FILE},
      {"/dev/zero", NOT_A_REGULAR_FILE},
      {dir_ / "DIR", EISDIR},
  };
  for (const auto& c : cases) {
    // The stat in open_host comes before the open and the lock, so all five ways give the same
    // error.
    const std::function<bool(DosFile&)> opens[] = {
        [&](DosFile& f) { return f.open(c.path, Access::read, Share::deny_none); },
        [&](DosFile& f) { return f.open(c.path, Access::read, Share::deny_write); },
        [&](DosFile& f) { return f.open(c.path, Access::read_write, Share::deny_all); },
        [&](DosFile& f) { return f.create(c.path, Share::deny_all); },
        [&](DosFile& f) { return f.open_append(c.path, Share::deny_none); },
    };
    int n = 0;
    for (const auto& open : opens) {
      DosFile f;
      EXPECT_FALSE(open(f)) << c.path << " open " << n;
      EXPECT_EQ(f.error(), c.err) << c.path << " open " << n << ": " << error_text(f.error());
      ++n;
    }
  }
  ::close(writer);
  EXPECT_EQ(error_text(NOT_A_REGULAR_FILE), "Not a regular file");
}

}  // namespace
}  // namespace koram
