/*
 * Runs the checksums and the index against real files in temporary directories. The fixture builds
 * a small board with two areas and opens koram.db. Each test then changes the files on disk, calls
 * update or same_content, and compares the counts and entries with what it did. Nothing is in the
 * index before the first update, so the tests that look up files run one first. The last test
 * needs no board and only opens paths that are no database.
 */
#include "content_index/content_index.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "tests/frame/bbs_fixture.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

namespace fs = std::filesystem;

// Returns the SHA-256 of the file at path and puts its CRC-32 in crc when asked. The && keeps
// content_sums from being called on a descriptor that did not open; the test then fails, with a
// CRC of 0 and an empty hash handed back.
std::string sums_of(const std::string& path, std::uint32_t* crc = nullptr) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::uint32_t c = 0;
  std::string sha;
  std::uint64_t bytes = 0;
  int err = 0;
  EXPECT_TRUE(fd >= 0 && content_sums(fd, c, sha, bytes, err)) << path;
  if (fd >= 0) ::close(fd);
  if (crc) *crc = c;
  return sha;
}

TEST(ContentSums, CrcAndSha256OfKnownTexts) {
  test_support::TempDir dir;
  dir.write("abc", "abc");
  dir.write("digits", "123456789");
  dir.write("empty", "");
  std::uint32_t crc = 0;
  EXPECT_EQ(sums_of(dir / "abc", &crc),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(crc, 0x352441c2u);
  sums_of(dir / "digits", &crc);
  EXPECT_EQ(crc, 0xcbf43926u);
  // An empty file ends the reading loop at its first read, so the CRC is still its start value, 0,
  // and the hash is that of no input.
  EXPECT_EQ(sums_of(dir / "empty", &crc),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(crc, 0u);
}

// Sets access and modification time to a whole second. The index tells a changed file by device,
// inode, size and time, and a rewrite just after an update could leave the time as it was on a
// coarse clock; a fixed time long past makes the change certain to show.
void set_mtime(const fs::path& p, std::time_t when) {
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

class ContentIndexTest : public ::testing::Test {
 protected:
  ContentIndexTest() {
    fx.add_area("One", "");
    fx.add_area("Two", "");
    fx.write("AREA1/A.ZIP", "alpha");
    fx.write("AREA1/B.ZIP", "bravo!");
    fx.write("AREA2/C.ZIP", "alpha");
    fx.write("EXTRA/D.ZIP", "delta");
    // EXTRA is no area's own directory. It is reached only through this list of area 2's further
    // directories, which is why D.ZIP is expected under area 2.
    fx.write("BBS/FA2.TXT", "C:\\EXTRA\r\n");
  }

  // Loads the area table anew on each call, so an area a test has just added takes part. The local
  // why hides the member, which keeps the reason from opening the index.
  bool update(IndexCounts& counts, IndexOptions options = {}) {
    AreaTable areas;
    areas.location = test::BbsFixture::location();
    EXPECT_EQ(areas.load(false), 0);
    std::string why;
    const bool ok = index->update(areas, options, counts, why);
    EXPECT_TRUE(ok) << why;
    return ok;
  }

  // The index's files by their DOS path.
  std::map<std::string, IndexedFile> by_path() const {
    std::map<std::string, IndexedFile> out;
    for (IndexedFile& f : index->files()) out[f.dos_path] = f;
    return out;
  }

  // The order of these members matters: they are initialised from top to bottom, so the board
  // exists before index_path() is opened, and the index is destroyed before the board is. The
  // constructor's body, which writes the files, runs after all three.
  test::BbsFixture fx;
  std::string why;
  std::unique_ptr<ContentIndex> index = ContentIndex::open(index_path(), why);
};

TEST_F(ContentIndexTest, ReadsEveryFileOnceThenOnlyWhatChanged) {
  ASSERT_TRUE(index) << why;
  EXPECT_EQ(index_path(), (fx.root() / "koram.db").string());
  IndexCounts counts;
  ASSERT_TRUE(update(counts));
  // The two lists are files of their directories too.
  EXPECT_EQ(counts.seen, 6u);
  EXPECT_EQ(counts.read, 6u);
  // A, B, C and D make 21 bytes; the two lists are empty and add to seen and read but not to the
  // bytes.
  EXPECT_EQ(counts.bytes_read, 5u + 6u + 5u + 5u);
  auto files = by_path();
  ASSERT_EQ(files.count("C:\\EXTRA\\D.ZIP"), 1u);
  const IndexedFile d = files["C:\\EXTRA\\D.ZIP"];
  EXPECT_EQ(d.area, 2);
  EXPECT_EQ(d.name, "D.ZIP");
  EXPECT_EQ(d.host_path, (fx.root() / "EXTRA" / "D.ZIP").string());
  EXPECT_EQ(d.size, 5u);
  std::uint32_t crc = 0;
  EXPECT_EQ(d.sha256, sums_of(d.host_path, &crc));
  EXPECT_EQ(d.crc32, crc);
  struct stat st {};
  ASSERT_EQ(stat(d.host_path.c_str(), &st), 0);
  EXPECT_EQ(d.inode, static_cast<std::uint64_t>(st.st_ino));
  // The index keeps the time as one count of nanoseconds, so seconds are scaled by 1000000000
  // before the rest is added.
  EXPECT_EQ(d.mtime_ns, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec);
  // Ordered by size, then content.
  const std::vector<IndexedFile> all = index->files();
  // Neighbours may be equal, since A.ZIP and C.ZIP both hold "alpha"; hence less or equal and not
  // strictly less.
  for (std::size_t i = 1; i < all.size(); ++i)
    EXPECT_LE(std::tie(all[i - 1].size, all[i - 1].sha256), std::tie(all[i].size, all[i].sha256));

  // The same counts object is passed again. Seen is 6 and not 12, so an update starts its counts
  // afresh.
  ASSERT_TRUE(update(counts));
  EXPECT_EQ(counts.seen, 6u);
  EXPECT_EQ(counts.read, 0u);
  EXPECT_EQ(counts.bytes_read, 0u);

  // The same size and a new content behind the index's back, a new time.
  const fs::path b = fx.root() / "AREA1" / "B.ZIP";
  const std::string old_sha = by_path()["C:\\AREA1\\B.ZIP"].sha256;
  // Both texts are six bytes long, so the size alone would not give the change away; the new time
  // does.
  fx.write("AREA1/B.ZIP", "BRAVO?");
  set_mtime(b, 1000000000);
  fs::remove(fx.root() / "AREA2" / "C.ZIP");
  ASSERT_TRUE(update(counts));
  EXPECT_EQ(counts.seen, 5u);
  EXPECT_EQ(counts.read, 1u);
  EXPECT_EQ(counts.bytes_read, 6u);
  files = by_path();
  EXPECT_EQ(files.count("C:\\AREA2\\C.ZIP"), 0u);
  EXPECT_NE(files["C:\\AREA1\\B.ZIP"].sha256, old_sha);
  EXPECT_EQ(files["C:\\AREA1\\B.ZIP"].sha256, sums_of(b.string()));
  EXPECT_EQ(files.size(), 5u);

  // Deleting the index loses nothing but the reading.
  index.reset();
  fs::remove(fx.root() / "koram.db");
  // The old object is gone before the file is removed, so this makes a new, empty database and the
  // next update must read all five remaining files.
  index = ContentIndex::open(index_path(), why);
  ASSERT_TRUE(index) << why;
  ASSERT_TRUE(update(counts));
  EXPECT_EQ(counts.read, 5u);
  EXPECT_EQ(by_path().size(), 5u);
}

TEST_F(ContentIndexTest, HardLinksAndSharedDirectoriesCountOnce) {
  ASSERT_TRUE(index) << why;
  // Both names lead to one inode. The entry stays with A.ZIP in area 1, and SAME.ZIP gets none of
  // its own.
  fs::create_hard_link(fx.root() / "AREA1" / "A.ZIP", fx.root() / "AREA2" / "SAME.ZIP");
  // A third area whose directory is the first's under another name.
  fx.add_area("Three", "");
  fs::remove_all(fx.root() / "AREA3");
  // Through the link, area 3 shows the same devices and inodes as area 1, so no file may be
  // recorded under area 3.
  fs::create_directory_symlink(fx.root() / "AREA1", fx.root() / "AREA3");
  IndexCounts counts;
  ASSERT_TRUE(update(counts));
  EXPECT_EQ(counts.seen, 6u);
  EXPECT_EQ(counts.read, 6u);
  const auto files = by_path();
  EXPECT_EQ(files.count("C:\\AREA2\\SAME.ZIP"), 0u);
  EXPECT_EQ(files.at("C:\\AREA1\\A.ZIP").area, 1);
  for (const auto& [path, f] : files) EXPECT_NE(f.area, 3) << path;
}

TEST_F(ContentIndexTest, CdromAreasOnlyWhenAskedAndKeptOtherwise) {
  ASSERT_TRUE(index) << why;
  fx.add_area("Disc", "", 1);
  fx.write("AREA3/E.ZIP", "echo");
  // With the list gone, E.ZIP is the only new file in the area, which makes the count of 1 read
  // below exact.
  fs::remove(fx.list_path(3));  // its list lies elsewhere
  IndexCounts counts;
  ASSERT_TRUE(update(counts));
  EXPECT_EQ(by_path().count("C:\\AREA3\\E.ZIP"), 0u);
  ASSERT_TRUE(update(counts, IndexOptions{true}));
  EXPECT_EQ(counts.read, 1u);
  EXPECT_EQ(by_path().at("C:\\AREA3\\E.ZIP").area, 3);
  // A run without the CD-ROM areas neither reads them nor forgets them.
  ASSERT_TRUE(update(counts));
  EXPECT_EQ(counts.read, 0u);
  EXPECT_EQ(by_path().count("C:\\AREA3\\E.ZIP"), 1u);
}

TEST_F(ContentIndexTest, SecondUpdateEndsAtOnceWhileTheLockIsHeld) {
  ASSERT_TRUE(index) << why;
  const std::string lock = index_path() + INDEX_LOCK_SUFFIX;
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  // An flock lock belongs to the open file, not to the process, so this descriptor shuts out the
  // one update opens itself, though both are in one process.
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  AreaTable areas;
  areas.location = test::BbsFixture::location();
  ASSERT_EQ(areas.load(false), 0);
  IndexCounts counts;
  bool busy = false;
  // Called directly, because the fixture's update() expects success.
  EXPECT_FALSE(index->update(areas, {}, counts, why, &busy));
  EXPECT_TRUE(busy);
  EXPECT_EQ(why, "Index in use by another KORAM");
  ::close(fd);
  // Closing the only descriptor has released the lock. The flag is cleared by hand so that the
  // check below is not met by a value left from the refused call.
  busy = false;
  EXPECT_TRUE(index->update(areas, {}, counts, why, &busy)) << why;
  EXPECT_FALSE(busy);
  EXPECT_EQ(counts.read, 6u);
}

TEST_F(ContentIndexTest, SameContentChecksEachFileOnDisk) {
  ASSERT_TRUE(index) << why;
  IndexCounts counts;
  ASSERT_TRUE(update(counts));
  // UPLOAD belongs to no area, so this file is not in the index and has to be read by the look-up
  // itself.
  fx.write("UPLOAD/NEW.ZIP", "alpha");
  const std::string upload = (fx.root() / "UPLOAD" / "NEW.ZIP").string();
  std::vector<IndexedFile> same = index->same_content(upload, why);
  // The file asked about comes first, then its two copies in the order of their areas.
  ASSERT_EQ(same.size(), 3u) << why;
  EXPECT_EQ(same[0].host_path, upload);
  EXPECT_EQ(same[0].size, 5u);
  EXPECT_EQ(same[1].dos_path, "C:\\AREA1\\A.ZIP");
  EXPECT_EQ(same[2].dos_path, "C:\\AREA2\\C.ZIP");
  // A copy changed behind the index's back is no longer the same; one gone
  // from disk leaves the index.
  fx.write("AREA2/C.ZIP", "ALPHA");
  set_mtime(fx.root() / "AREA2" / "C.ZIP", 1000000000);
  same = index->same_content(upload, why);
  ASSERT_EQ(same.size(), 2u);
  EXPECT_EQ(same[1].dos_path, "C:\\AREA1\\A.ZIP");
  fs::remove(fx.root() / "AREA1" / "A.ZIP");
  // With A.ZIP gone and C.ZIP changed no copy is left, and the answer is empty: the file asked
  // about is not returned alone.
  EXPECT_TRUE(index->same_content(upload, why).empty());
  EXPECT_EQ(by_path().count("C:\\AREA1\\A.ZIP"), 0u);
  // An indexed file asked about itself finds the others, not itself.
  EXPECT_TRUE(index->same_content((fx.root() / "AREA1" / "B.ZIP").string(), why).empty());
}

// What stands where koram.db belongs and is no database is named, and never
// waited on.
TEST(ContentIndexOpen, RefusesWhatIsNoIndex) {
  test_support::TempDir dir;
  // SQLite takes an empty file for a new database, so the link case below is refused for being a
  // link and not for what it points to.
  dir.write("elsewhere.db", "");
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"directory", [](const std::string& p) { fs::create_directory(p); }},
      {"fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
      {"link", [&dir](const std::string& p) { fs::create_symlink(dir / "elsewhere.db", p); }},
      {"text", [](const std::string& p) { test_support::write_file(p, std::string(5000, 'x')); }},
  };
  for (const auto& c : cases) {
    const std::string path = dir / (std::string(c.name) + ".db");
    c.make(path);
    std::string why;
    EXPECT_EQ(ContentIndex::open(path, why), nullptr) << c.name;
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the path.
    EXPECT_EQ(why.rfind(path + ": ", 0), 0u) << c.name << ": " << why;
  }
}

}  // namespace
}  // namespace koram
