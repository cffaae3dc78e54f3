#include "platform/files/replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <set>
#include <string>

#include "platform/files/dos_file.h"
#include "platform/files/file_error.h"
#include "tests/support/lock_holder.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

using test_support::LockHolder;
using test_support::ScopedEnv;
using test_support::TempDir;

class ReplaceTest : public testing::Test {
 protected:
  ReplaceTest() { dir_.write("LIST.BBS", "keep"); }
  std::string file() const { return dir_ / "LIST.BBS"; }
  TempDir dir_;
};

TEST_F(ReplaceTest, ReplaceFileWhileHeld) {
  ASSERT_EQ(chmod(file().c_str(), 0640), 0);
  DosFile held;
  ASSERT_TRUE(held.open(file(), Access::read, Share::deny_all));
  int err = 0;
  ASSERT_TRUE(replace_file(dir_.path() + "/list.bbs", "new\r\n", err, &held)) << error_text(err);
  EXPECT_TRUE(held.is_open());
  held.close();
  EXPECT_EQ(dir_.read("LIST.BBS"), "new\r\n");
  struct stat st;
  ASSERT_EQ(stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir_.names(), std::set<std::string>{"LIST.BBS"});

  ASSERT_TRUE(replace_file(dir_ / "KOFAREA.DAT", std::string(512, '\0'), err));
  EXPECT_EQ(dir_.read("KOFAREA.DAT"), std::string(512, '\0'));

  EXPECT_FALSE(replace_file(dir_ / "nodir/LIST.BBS", "x", err));
  EXPECT_EQ(err, ENOENT);
}

TEST_F(ReplaceTest, ALinkIsFollowedOnlyIntoAMappedDrive) {
  TempDir elsewhere;
  elsewhere.write("passwd", "root:x:0:0");
  ASSERT_EQ(symlink("LIST.BBS", (dir_ / "LINK.BBS").c_str()), 0);
  ASSERT_EQ(symlink((elsewhere / "passwd").c_str(), (dir_ / "OUT.BBS").c_str()), 0);
  ScopedEnv drives("KORAM_DRIVES", ("C=" + dir_.path()).c_str());
  // Through a link inside the drive the file it points at is replaced, and
  // the link stays.
  int err = 0;
  ASSERT_TRUE(replace_file("C:\\link.bbs", "linked", err)) << error_text(err);
  EXPECT_EQ(dir_.read("LIST.BBS"), "linked");
  struct stat lst;
  ASSERT_EQ(lstat((dir_ / "LINK.BBS").c_str(), &lst), 0);
  EXPECT_TRUE(S_ISLNK(lst.st_mode));
  // A link out of every drive is refused; neither it nor its target changes.
  EXPECT_FALSE(replace_file("C:\\OUT.BBS", "owned", err));
  EXPECT_EQ(err, LINK_LEADS_OUTSIDE);
  EXPECT_EQ(elsewhere.read("passwd"), "root:x:0:0");
  ASSERT_EQ(lstat((dir_ / "OUT.BBS").c_str(), &lst), 0);
  EXPECT_TRUE(S_ISLNK(lst.st_mode));
  EXPECT_EQ(dir_.names(), (std::set<std::string>{"LINK.BBS", "LIST.BBS", "OUT.BBS"}));
}

TEST_F(ReplaceTest, OnlyARegularFileIsReplaced) {
  ASSERT_EQ(mkfifo((dir_ / "FIFO").c_str(), 0666), 0);
  dir_.mkdir("DIR");
  int err = 0;
  EXPECT_FALSE(replace_file(dir_ / "FIFO", "x", err));
  EXPECT_EQ(err, NOT_A_REGULAR_FILE);
  EXPECT_FALSE(replace_file(dir_ / "DIR", "x", err));
  EXPECT_EQ(err, EISDIR);
  struct stat st;
  ASSERT_EQ(lstat((dir_ / "FIFO").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(dir_.names(), (std::set<std::string>{"DIR", "FIFO", "LIST.BBS"}));
}

TEST_F(ReplaceTest, AKilledReplacementLeavesNoTemporaryFile) {
  dir_.write("LIST.BBS", "old");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int err = 0;
    replace_file_streamed(
        file(),
        [](const ContentWriter& write) {
          // Far more than one block is on the disk when the end comes.
          for (int i = 0; i < 100; ++i) write(std::string(10000, 'n'));
          raise(SIGKILL);
          return true;
        },
        err);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(dir_.read("LIST.BBS"), "old");
  EXPECT_EQ(dir_.names(), std::set<std::string>{"LIST.BBS"});
}

TEST_F(ReplaceTest, TemporaryFilesThatNobodyHoldsGoAtTheNextReplacement) {
  // Left by a run killed between naming its new file and renaming it.
  dir_.write(".KORAM0123456789AB.tmp", "stale");
  // Being written by a running replacement, which holds it locked.
  dir_.write(".KORAMABCDEF012345.tmp", "in progress");
  LockHolder running(dir_ / ".KORAMABCDEF012345.tmp");
  // Not named as KORAM names its files.
  dir_.write(".KORAM0123.tmp", "someone else's");
  dir_.write(".koram0123456789ab.tmp", "someone else's");
  int err = 0;
  ASSERT_TRUE(replace_file(file(), "new", err)) << error_text(err);
  EXPECT_EQ(dir_.read("LIST.BBS"), "new");
  EXPECT_EQ(dir_.names(), (std::set<std::string>{".KORAM0123.tmp", ".KORAMABCDEF012345.tmp",
                                                 ".koram0123456789ab.tmp", "LIST.BBS"}));
}

// Whether another program could open path for reading now: its shared lock
// would meet no lock of ours.
bool others_could_read(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  struct flock fl {};
  fl.l_type = F_RDLCK;
  fl.l_whence = SEEK_SET;
  EXPECT_EQ(fcntl(fd, F_OFD_GETLK, &fl), 0);
  ::close(fd);
  return fl.l_type == F_UNLCK;
}

TEST_F(ReplaceTest, TheHeldFileStaysLockedUntilTheNewOneIsInPlace) {
  DosFile held;
  ASSERT_TRUE(held.open(file(), Access::read_write, Share::deny_all));
  bool locked_while_writing = false;
  int err = 0;
  ASSERT_TRUE(replace_file_streamed(
      file(),
      [&](const ContentWriter& write) {
        locked_while_writing = !others_could_read(file());
        return write("new");
      },
      err, &held))
      << error_text(err);
  EXPECT_TRUE(locked_while_writing);
  EXPECT_TRUE(held.is_open());
  EXPECT_EQ(dir_.read("LIST.BBS"), "new");
  EXPECT_TRUE(others_could_read(file()));
}

TEST_F(ReplaceTest, AHoldThatIsNotTheOldFileWithTheExclusiveLockIsRefused) {
  const struct {
    const char* what;
    Share share;  // how held is opened
    bool open;
    bool moved_away;  // another program has put a new file under the name since
    int err;
  } cases[] = {
      {"not open", Share::deny_all, false, false, EBADF},
      {"shared lock", Share::deny_write, true, false, EINVAL},
      {"no lock", Share::deny_none, true, false, EINVAL},
      {"name taken by another file", Share::deny_all, true, true, ESTALE},
  };
  for (const auto& c : cases) {
    dir_.write("LIST.BBS", "keep");
    DosFile held;
    if (c.open) {
      ASSERT_TRUE(held.open(file(), Access::read_write, c.share)) << c.what;
    }
    if (c.moved_away) {
      dir_.write("OTHER.BBS", "theirs");
      ASSERT_EQ(::rename((dir_ / "OTHER.BBS").c_str(), file().c_str()), 0);
    }
    int err = 0;
    EXPECT_FALSE(replace_file(file(), "new", err, &held)) << c.what;
    EXPECT_EQ(err, c.err) << c.what;
    EXPECT_EQ(dir_.read("LIST.BBS"), c.moved_away ? "theirs" : "keep") << c.what;
    EXPECT_EQ(dir_.names(), std::set<std::string>{"LIST.BBS"}) << c.what;
  }
}

// Runs job in a child process whose files may grow to limit bytes at most, a
// write beyond failing with EFBIG as on a full disk; the child's exit code:
// 0 when job returned true, 1 when it returned false.
int with_file_size_limit(rlim_t limit, const std::function<bool()>& job) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = {limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(90);
    _exit(job() ? 0 : 1);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(ReplaceTest, ReplaceFileBeyondTheSizeLimitLeavesTheOldFile) {
  const std::string old(3000, 'o');
  dir_.write("LIST.BBS", old);
  // The limit makes the write fail part way.
  EXPECT_EQ(with_file_size_limit(4096,
                                 [&] {
                                   int err = 0;
                                   return !replace_file(file(), std::string(100000, 'n'), err) &&
                                          err == EFBIG;
                                 }),
            0);
  EXPECT_EQ(dir_.read("LIST.BBS"), old);
  EXPECT_EQ(dir_.names(), std::set<std::string>{"LIST.BBS"});
  EXPECT_EQ(error_text(EFBIG), "File too large");
}

TEST_F(ReplaceTest, StreamedReplaceWritesThePiecesInOrder) {
  dir_.write("LIST.BBS", "old");
  // Small pieces, one over the 64 KB block and small ones again.
  std::string expected;
  int err = 0;
  ASSERT_TRUE(replace_file_streamed(
      file(),
      [&](const ContentWriter& write) {
        for (int i = 0; i < 20000; ++i) {
          std::string piece = std::to_string(i) + "\r\n";
          expected += piece;
          if (!write(piece)) return false;
        }
        std::string big(70000, 'b');
        expected += big;
        if (!write(big)) return false;
        expected += "end";
        return write("e") && write("nd");
      },
      err));
  EXPECT_EQ(dir_.read("LIST.BBS"), expected);
  EXPECT_EQ(dir_.names(), std::set<std::string>{"LIST.BBS"});
}

TEST_F(ReplaceTest, StreamedReplaceAbandonedOrFailedLeavesTheOldFile) {
  dir_.write("LIST.BBS", "old");
  int err = 0;
  EXPECT_FALSE(replace_file_streamed(
      file(), [](const ContentWriter& write) { return write(std::string(100000, 'n')) && false; },
      err));
  EXPECT_EQ(err, ECANCELED);
  EXPECT_EQ(dir_.read("LIST.BBS"), "old");
  EXPECT_EQ(dir_.names(), std::set<std::string>{"LIST.BBS"});

  // The limit is met after some blocks have gone to disk; the writer then
  // says so and the producer stops.
  EXPECT_EQ(with_file_size_limit(200000,
                                 [&] {
                                   int e = 0;
                                   int pieces = 0;
                                   bool ok = replace_file_streamed(
                                       file(),
                                       [&](const ContentWriter& write) {
                                         for (; pieces < 100000; ++pieces)
                                           if (!write(std::string(100, 'n'))) return false;
                                         return true;
                                       },
                                       e);
                                   return !ok && e == EFBIG && pieces < 100000;
                                 }),
            0);
  EXPECT_EQ(dir_.read("LIST.BBS"), "old");
  EXPECT_EQ(dir_.names(), std::set<std::string>{"LIST.BBS"});
}

}  // namespace
}  // namespace koram
