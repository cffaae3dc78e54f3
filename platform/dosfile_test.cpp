/*
 * Exercises the DOS file layer against real files in a temporary directory: share modes, creating,
 * reading and writing, DOS text lines, whole and streamed replacement, renaming, deleting and time
 * stamps. The share modes are tested from both sides: first LockHolder keeps a lock that DosFile
 * must respect, then would_conflict probes the lock DosFile itself takes. Tests built on
 * DosFileTest start from a LIST.BBS holding "keep". Where a replacement or rename must fail, they
 * check the error code and that the old content is still there.
 */
#include "platform/dosfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <vector>

#include "tests/support/lock_holder.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

using test_support::LockHolder;
using test_support::TempDir;

// The cast comes before the shift because 1 << 32 does not fit a 32-bit int. A lock may lie past
// the end of the file, so this byte can be locked although LIST.BBS is far shorter.
constexpr off_t kDosBoxShareByte = off_t{1} << 32;

// Whether a lock of the given type over [start, start+len) would conflict
// with a lock someone holds. OFD locks on another open file description
// conflict even inside one process, so this sees our own DosFile's lock.
bool would_conflict(const std::string& path, short type, off_t start, off_t len) {
  int fd = ::open(path.c_str(), O_RDWR);
  EXPECT_GE(fd, 0);
  struct flock fl;
  // The F_OFD commands require l_pid to be 0, so the structure is cleared before use.
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  // This only asks and takes no lock. The kernel sets l_type to F_UNLCK when the lock could be
  // granted, and otherwise overwrites fl with the lock in the way.
  EXPECT_EQ(fcntl(fd, F_OFD_GETLK, &fl), 0);
  ::close(fd);
  return fl.l_type != F_UNLCK;
}

// gtest builds a new fixture for each test, so no test sees another's changes. The four bytes of
// "keep" are also the size that StampInLocalTime expects.
class DosFileTest : public testing::Test {
 protected:
  DosFileTest() { dir_.write("LIST.BBS", "keep"); }
  std::string file() const { return dir_ / "LIST.BBS"; }
  TempDir dir_;
};

TEST_F(DosFileTest, LockHeldByAnotherProgram) {
  const struct {
    const char* what;
    int cmd;
    short type;
    // A len of 0 reaches to the largest offset, so 0, 0 is the whole file. The record lock covers
    // bytes 100 to 109, beyond the four bytes of LIST.BBS, and must still be noticed.
    off_t start, len;
    // deny_none gets past every lock here, deny_write gets on only with shared locks, and deny_all
    // with none.
    bool deny_none_ok, deny_write_ok, deny_all_ok;
  } cases[] = {
      {"OFD write lock", F_OFD_SETLK, F_WRLCK, 0, 0, true, false, false},
      {"OFD read lock", F_OFD_SETLK, F_RDLCK, 0, 0, true, true, false},
      {"record lock", F_SETLK, F_WRLCK, 100, 10, true, false, false},
      {"DOSBox-X deny all", F_SETLK, F_WRLCK, kDosBoxShareByte, 1, true, false, false},
      {"DOSBox-X deny write", F_SETLK, F_RDLCK, kDosBoxShareByte, 1, true, true, false},
  };
  for (const auto& c : cases) {
    // A record lock belongs to its process and is lost when that process closes any descriptor of
    // the file, so it could not be held reliably in the process that opens and closes the
    // DosFiles.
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
      DosFile f;
      EXPECT_EQ(f.open(file(), o.access, o.share), o.ok) << c.what << " share " << int(o.share);
      if (!o.ok) {
        EXPECT_EQ(f.error(), EACCES) << c.what;
        EXPECT_FALSE(f.is_open());
      }
    }
    child.release();
    // The strictest mode succeeds once the lock is gone, so the refusals came from that lock and
    // the failed opens left none behind.
    DosFile f;
    EXPECT_TRUE(f.open(file(), Access::read, Share::deny_all)) << c.what;
  }
  EXPECT_EQ(error_text(EACCES), "Permission denied");
}

TEST_F(DosFileTest, OurLocksAsOthersSeeThem) {
  const struct {
    // The kernel grants a read lock only on a descriptor open for reading and a write lock only on
    // one open for writing. The telling rows are those where access and lock differ, such as write
    // with deny_write or read with deny_all.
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
    // One byte is probed at each end of the range that matters: the file's data and the DOSBox-X
    // share byte. A lock over the data alone would pass at 0 and fail at 2^32.
    for (off_t start : {off_t{0}, kDosBoxShareByte}) {
      SCOPED_TRACE("access " + std::to_string(int(c.access)) + " share " +
                   std::to_string(int(c.share)) + " at " + std::to_string(start));
      // A shared probe meets only an exclusive lock, while the exclusive probe below meets either
      // kind; together they tell no lock, a shared one and an exclusive one apart.
      EXPECT_EQ(would_conflict(file(), F_RDLCK, start, 1), c.blocks_readers);
      EXPECT_EQ(would_conflict(file(), F_WRLCK, start, 1), c.blocks_writers);
    }
    f.close();
    // A write probe over the whole range would find any lock that close() left, wherever it lay.
    EXPECT_FALSE(would_conflict(file(), F_WRLCK, 0, 0));
  }
}

TEST_F(DosFileTest, CreateDoesNotTruncateAFileInUse) {
  LockHolder child(file(), LockHolder::Checks::quiet, {F_OFD_SETLK, F_RDLCK, 0, 0});
  ASSERT_TRUE(child.locked());
  DosFile f;
  // deny_all conflicts even with the child's shared lock. The file must not be emptied before the
  // lock is granted: opening with O_TRUNC would lose "keep" although create() then fails.
  EXPECT_FALSE(f.create(file(), Share::deny_all));
  EXPECT_EQ(f.error(), EACCES);
  EXPECT_EQ(dir_.read("LIST.BBS"), "keep");
}

TEST_F(DosFileTest, ReadWriteSeekAppend) {
  DosFile f;
  EXPECT_FALSE(f.create(file(), Share::deny_all, /*create_new=*/true));
  EXPECT_EQ(f.error(), EEXIST);
  // Without create_new an existing file is accepted and emptied, so the size drops from 4 to 0.
  ASSERT_TRUE(f.create(file(), Share::deny_all));
  EXPECT_EQ(f.size(), 0);
  ASSERT_TRUE(f.write("hello world"));
  EXPECT_EQ(f.tell(), 11);
  ASSERT_TRUE(f.seek(6));
  char buf[16] = {};
  // Only 5 of the 11 bytes lie after offset 6. A short count is no error, and the next read gives
  // 0 for the end of the file.
  EXPECT_EQ(f.read(buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf, 5), "world");
  EXPECT_EQ(f.read(buf, sizeof buf), 0);
  ASSERT_TRUE(f.flush());
  f.close();

  ASSERT_TRUE(f.open_append(file(), Share::deny_write));
  ASSERT_TRUE(f.write("!\r\n"));
  f.close();
  // Appending to a missing file creates it, unlike open(), which gives ENOENT below.
  ASSERT_TRUE(f.open_append(dir_ / "new.err", Share::deny_write));
  ASSERT_TRUE(f.write("x"));
  f.close();
  EXPECT_EQ(dir_.read("LIST.BBS"), "hello world!\r\n");
  EXPECT_EQ(dir_.read("new.err"), "x");

  EXPECT_FALSE(f.open(dir_ / "missing", Access::read, Share::deny_none));
  EXPECT_EQ(f.error(), ENOENT);
  // A plain read-only open(2) of a directory succeeds on Linux, so this refusal cannot be taken
  // for granted.
  EXPECT_FALSE(f.open(dir_.path(), Access::read, Share::deny_write));
  EXPECT_EQ(f.error(), EISDIR);
}

TEST(TextReaderTest, DosTextMode) {
  const std::string big(70000, 'x');  // longer than one read chunk
  // The CR is byte 65536 and the byte after it opens the next chunk. The reader must look across
  // that boundary to know whether the CR belongs to a line end; the last two cases try it with and
  // without LF.
  const std::string edge(65535, 'y');  // CR as the last byte of the first chunk
  const struct {
    // A hex escape takes in every hex digit that follows, so the literals are split after \x1a to
    // keep "cd" and "ab" out of it.
    std::string bytes;
    // The limit counts the characters handed back, with CR LF as one "\n". "abc\r\n" fits whole in
    // 4, but with a limit of 3 the "\n" comes back as a line of its own.
    std::size_t max_chars;
    // Only a CR directly before LF is dropped, so "a\r\r\n" gives "a\r\n". The byte 0x1a ends the
    // text whatever follows, and an unfinished last line comes back without "\n".
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\n", 80, {"a\n", "b\n"}},
      {"a\nb", 80, {"a\n", "b"}},
      {"a\rb\r\n\r\n", 80, {"a\rb\n", "\n"}},
      {"a\r", 80, {"a\r"}},
      {"a\r\r\n", 80, {"a\r\n"}},
      {"ab\x1a" "cd\r\n", 80, {"ab"}},
      {"ab\r\x1a\r\n", 80, {"ab\r"}},
      {"\x1a" "ab", 80, {}},
      {"", 80, {}},
      {"abcdef\r\n", 4, {"abcd", "ef\n"}},
      {"abc\r\nd", 3, {"abc", "\n", "d"}},
      {"abc\r\n", 4, {"abc\n"}},
      {big + "\r\nz", 100000, {big + "\n", "z"}},
      {big, 40000, {big.substr(0, 40000), big.substr(40000)}},
      {edge + "\r\nz", 100000, {edge + "\n", "z"}},
      {edge + "\rz", 100000, {edge + "\rz"}},
  };
  TempDir dir;
  int n = 0;
  for (const auto& c : cases) {
    std::string name = "t" + std::to_string(n++);
    dir.write(name, c.bytes);
    DosFile f;
    ASSERT_TRUE(f.open(dir / name, Access::read, Share::deny_write));
    TextReader reader(f);
    std::vector<std::string> lines;
    std::string line;
    while (reader.gets(line, c.max_chars)) lines.push_back(line);
    EXPECT_EQ(reader.error(), 0);
    EXPECT_EQ(lines, c.lines) << "case " << name;
    // The end must last: in the 0x1a cases more bytes follow in the file, and a further call must
    // not bring them up.
    EXPECT_FALSE(reader.gets(line, c.max_chars));
  }
}

TEST(TextReaderTest, ReadErrorIsReported) {
  TempDir dir;
  dir.write("f", "text\r\n");
  DosFile f;
  // Reading through a file opened only for writing is an easy way to force a failure. gets()
  // returns false just as at the end, so only error() tells the two apart.
  ASSERT_TRUE(f.open(dir / "f", Access::write, Share::deny_none));
  TextReader reader(f);
  std::string line;
  EXPECT_FALSE(reader.gets(line, 80));
  EXPECT_EQ(reader.error(), EBADF);
}

TEST(TextWriterTest, NewlinesBecomeCrLf) {
  EXPECT_EQ(to_dos_text("a\nb\n\nc"), "a\r\nb\r\n\r\nc");
  EXPECT_EQ(to_dos_text(""), "");
}

TEST_F(DosFileTest, ReplaceFileWhileHeld) {
  ASSERT_EQ(chmod(file().c_str(), 0640), 0);
  DosFile held;
  // held has an exclusive lock on the very file being replaced, which is why it is passed to
  // replace_file; it must still be open afterwards.
  ASSERT_TRUE(held.open(file(), Access::read, Share::deny_all));
  int err = 0;
  ASSERT_TRUE(replace_file(dir_.path() + "/list.bbs", "new\r\n", err, &held)) << error_text(err);
  EXPECT_TRUE(held.is_open());
  held.close();
  EXPECT_EQ(dir_.read("LIST.BBS"), "new\r\n");
  struct stat st;
  ASSERT_EQ(stat(file().c_str(), &st), 0);
  // The mask drops the file type bits. 0640 was set beforehand to show that the replacement keeps
  // the old permissions.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // A single name proves that "list.bbs" was resolved to LIST.BBS and that no temporary file
  // stayed behind.
  EXPECT_EQ(dir_.names(), std::set<std::string>{"LIST.BBS"});

  // The target does not exist yet, and its content is all NUL bytes, so the length must come from
  // the string and not from a terminator.
  ASSERT_TRUE(replace_file(dir_ / "KOFAREA.DAT", std::string(512, '\0'), err));
  EXPECT_EQ(dir_.read("KOFAREA.DAT"), std::string(512, '\0'));

  // Through a symbolic link the file it points at is replaced.
  ASSERT_EQ(symlink("LIST.BBS", (dir_ / "LINK.BBS").c_str()), 0);
  ASSERT_TRUE(replace_file(dir_ / "link.bbs", "linked", err)) << error_text(err);
  EXPECT_EQ(dir_.read("LIST.BBS"), "linked");
  struct stat lst;
  // lstat looks at the link itself; stat would follow it and could not show that the link
  // survived.
  ASSERT_EQ(lstat((dir_ / "LINK.BBS").c_str(), &lst), 0);
  EXPECT_TRUE(S_ISLNK(lst.st_mode));
  EXPECT_EQ(dir_.names(), (std::set<std::string>{"KOFAREA.DAT", "LINK.BBS", "LIST.BBS"}));

  EXPECT_FALSE(replace_file(dir_ / "nodir/LIST.BBS", "x", err));
  EXPECT_EQ(err, ENOENT);
}

// Runs job in a child process whose files may grow to limit bytes at most, a
// write beyond failing with EFBIG as on a full disk; the child's exit code:
// 0 when job returned true, 1 when it returned false.
int with_file_size_limit(rlim_t limit, const std::function<bool()>& job) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // By default SIGXFSZ kills the process. With it ignored, the write returns EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
    // The hard limit is lowered too, and an ordinary process cannot raise it again, so this must
    // happen in a child.
    struct rlimit lim = {limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(90);
    // _exit skips the exit handlers and stdio buffers copied from the parent. A failed EXPECT in
    // the child would not reach the parent's test, so job has to put its checks into its result.
    _exit(job() ? 0 : 1);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(DosFileTest, ReplaceFileBeyondTheSizeLimitLeavesTheOldFile) {
  // The old file is within the limit of 4096, while the new content of 100000 bytes can only be
  // written up to that point.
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

TEST_F(DosFileTest, StreamedReplaceWritesThePiecesInOrder) {
  dir_.write("LIST.BBS", "old");
  // Small pieces, one over the 64 KB block and small ones again.
  std::string expected;
  int err = 0;
  ASSERT_TRUE(replace_file_streamed(
      file(),
      [&](const ContentWriter& write) {
        // These pieces come to 128890 bytes. BlockWriter's block overflows once, after 65533
        // bytes, and 63357 are still waiting when the big piece arrives; they must go out before
        // it.
        for (int i = 0; i < 20000; ++i) {
          std::string piece = std::to_string(i) + "\r\n";
          expected += piece;
          if (!write(piece)) return false;
        }
        std::string big(70000, 'b');
        expected += big;
        if (!write(big)) return false;
        expected += "end";
        // These last bytes do not fill a block, so they reach the file only through the flush
        // after the producer returns.
        return write("e") && write("nd");
      },
      err));
  EXPECT_EQ(dir_.read("LIST.BBS"), expected);
  EXPECT_EQ(dir_.names(), std::set<std::string>{"LIST.BBS"});
}

TEST_F(DosFileTest, StreamedReplaceAbandonedOrFailedLeavesTheOldFile) {
  dir_.write("LIST.BBS", "old");
  int err = 0;
  EXPECT_FALSE(replace_file_streamed(
      file(), [](const ContentWriter& write) { return write(std::string(100000, 'n')) && false; },
      err));
  // The producer wrote 100000 bytes without trouble and then returned false, so the error is
  // ECANCELED and not that of a write.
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
                                         // With 655 pieces to a block, BlockWriter writes 65500
                                         // bytes at a time. Three blocks make 196500; the fourth
                                         // crosses 200000, so the refusal comes at piece 2621,
                                         // long after the limit was passed in pieces handed over.
                                         for (; pieces < 100000; ++pieces)
                                           if (!write(std::string(100, 'n'))) return false;
                                         return true;
                                       },
                                       e);
                                   // The producer also returns false here, but the write error
                                   // takes precedence over ECANCELED.
                                   return !ok && e == EFBIG && pieces < 100000;
                                 }),
            0);
  EXPECT_EQ(dir_.read("LIST.BBS"), "old");
  EXPECT_EQ(dir_.names(), std::set<std::string>{"LIST.BBS"});
}

TEST_F(DosFileTest, RenameNeverReplaces) {
  dir_.write("other.bbs", "other");
  int err = 0;
  // rename(2) would silently replace the target, so an existing one has to be refused explicitly.
  EXPECT_FALSE(rename_file(file(), dir_ / "other.bbs", err));
  EXPECT_EQ(err, EACCES);
  EXPECT_FALSE(rename_file(file(), dir_ / "OTHER.BBS", err));  // same name to DOS
  EXPECT_EQ(err, EACCES);
  EXPECT_EQ(dir_.read("LIST.BBS"), "keep");
  EXPECT_EQ(dir_.read("other.bbs"), "other");

  // The source is found in any case, while the new name keeps the case it was given.
  ASSERT_TRUE(rename_file(dir_.path() + "/list.bbs", dir_ / "NEW.BBS", err));
  EXPECT_EQ(dir_.names(), (std::set<std::string>{"NEW.BBS", "other.bbs"}));
  EXPECT_FALSE(rename_file(file(), dir_ / "X", err));
  EXPECT_EQ(err, ENOENT);
}

TEST_F(DosFileTest, DeleteMakeDirectoryExists) {
  int err = 0;
  EXPECT_TRUE(file_exists(dir_.path() + "/list.bbs"));
  EXPECT_FALSE(directory_exists(file()));
  ASSERT_TRUE(make_directory(dir_ / "Sub", err));
  EXPECT_TRUE(directory_exists(dir_ / "SUB"));
  EXPECT_FALSE(file_exists(dir_ / "SUB"));
  // On a case-sensitive disk mkdir(2) would happily put "sub" beside "Sub"; EEXIST shows that the
  // name was matched first.
  EXPECT_FALSE(make_directory(dir_ / "sub", err));
  EXPECT_EQ(err, EEXIST);
  ASSERT_TRUE(delete_file(dir_.path() + "/List.Bbs", err));
  EXPECT_FALSE(file_exists(file()));
  EXPECT_FALSE(delete_file(file(), err));
  EXPECT_EQ(err, ENOENT);
}

TEST_F(DosFileTest, StampInLocalTime) {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 15;
  t.tm_hour = 13;
  t.tm_min = 45;
  t.tm_sec = 31;
  // -1 lets mktime work out whether daylight saving time applies, so the test holds in any time
  // zone.
  t.tm_isdst = -1;
  const std::time_t when = std::mktime(&t);
  int err = 0;
  ASSERT_TRUE(set_file_mtime(file(), when, err)) << error_text(err);
  FileStamp s;
  ASSERT_TRUE(file_stamp(file(), s, err));
  EXPECT_EQ(s.mtime, when);
  EXPECT_EQ(s.size, 4);
  // The DOS date packs years since 1980, month and day: 2024 gives 44, and March is 3 here
  // although tm_mon counts it as 2.
  EXPECT_EQ(s.dos_date, (44 << 9) | (3 << 5) | 15);
  // DOS keeps seconds in steps of two, so 31 is stored as 15, while mtime keeps the full second.
  EXPECT_EQ(s.dos_time, (13 << 11) | (45 << 5) | 15);
  EXPECT_FALSE(file_stamp(dir_ / "missing", s, err));
  EXPECT_EQ(err, ENOENT);
}

}  // namespace
}  // namespace koram
