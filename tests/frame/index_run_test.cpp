// The content index through the real program: --index and --dupes as a
// sysop's script runs them, a second run while one holds the index, runs
// killed in the middle, and what is no index where koram.db belongs.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "config/configuration.h"
#include "content_index/content_index.h"
#include "tests/frame/bbs_fixture.h"
#include "tests/support/split_run.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

namespace fs = std::filesystem;

using ProgramOutput = test_support::SplitRun;

// The program run in the current directory with the given arguments, its
// standard output and standard error kept apart.
ProgramOutput run_koram(const std::string& args) {
  return test_support::run_split(std::string("'") + KORAM_BINARY + "' " + args);
}

// KORAM.DAT in the current directory, for the BBS of the fixture (C:\BBS\).
void write_settings() {
  Configuration c;
  default_configuration(c);
  c.bbs_directory.fill(0);
  const std::string dir = "C:\\BBS\\";
  std::copy(dir.begin(), dir.end(), c.bbs_directory.begin());
  test_support::write_bytes(CONFIG_FILE_NAME, encode_configuration(c));
}

std::string sha_of(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::uint32_t crc = 0;
  std::string sha;
  std::uint64_t bytes = 0;
  int err = 0;
  EXPECT_TRUE(fd >= 0 && content_sums(fd, crc, sha, bytes, err)) << path;
  if (fd >= 0) ::close(fd);
  return sha;
}

// Three areas (the third on CD-ROM) and a directory named in FA2.TXT: one
// content under four names in all of them, another under two names, a hard
// link that is one file, and README.TXT of different content in two areas.
TEST(IndexRun, DupesJsonOverAreasCdromAndExtraDirectory) {
  test::BbsFixture fx;
  write_settings();
  fx.add_area("One", test::entry_line("UTIL.ZIP", "0,010", "01-01-24", "Tool") +
                         test::entry_line("README.TXT", "0,012", "01-01-24", "Read me"));
  fx.add_area("Two", test::entry_line("FA.ZIP", "0,010", "01-01-24", "Tool") +
                         test::entry_line("README.TXT", "0,014", "01-01-24", "Read me"));
  fx.add_area("Disc", "", 1);
  fs::remove(fx.list_path(3));
  fx.write("CDLISTS/KOFILES.3", test::entry_line("CD.ZIP", "0,010", "01-01-24", "Tool"));
  fx.write("BBS/FA2.TXT", "C:\\EXTRA\\\r\n");
  fx.write("AREA1/UTIL.ZIP", "same bytes");
  fx.write("AREA2/TOOL.ZIP", "same bytes");
  fx.write("EXTRA/FA.ZIP", "same bytes");
  fx.write("AREA3/CD.ZIP", "same bytes");
  fx.write("AREA1/BIG1.ZIP", std::string(40, 'B'));
  fx.write("AREA2/BIG2.ZIP", std::string(40, 'B'));
  fx.write("AREA1/README.TXT", "first readme");
  fx.write("AREA2/readme.txt", "the second one");
  fs::create_hard_link(fx.root() / "AREA1" / "README.TXT", fx.root() / "AREA2" / "HARD.ZIP");

  const ProgramOutput r = run_koram("--dupes --json --cdrom");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "10 files seen, 10 read, 308 bytes read\n");
  EXPECT_EQ(r.out,
            "{\"groups\": ["
            "{\"size\": 40, \"sha256\": "
            "\"0bd73af61dd00a2be7bdcdff73d6efb3a88ef386ee53fe3edcce98813c1387d8\", \"files\": ["
            "{\"area\": 1, \"name\": \"BIG1.ZIP\", \"path\": \"C:\\\\AREA1\\\\BIG1.ZIP\", "
            "\"listed\": false}, "
            "{\"area\": 2, \"name\": \"BIG2.ZIP\", \"path\": \"C:\\\\AREA2\\\\BIG2.ZIP\", "
            "\"listed\": false}]}, "
            "{\"size\": 10, \"sha256\": "
            "\"58100dc8fc06562ce3e578231dc948e083520ee49c4b4ee5a5a28bb4b4003feb\", \"files\": ["
            "{\"area\": 1, \"name\": \"UTIL.ZIP\", \"path\": \"C:\\\\AREA1\\\\UTIL.ZIP\", "
            "\"listed\": true}, "
            "{\"area\": 2, \"name\": \"FA.ZIP\", \"path\": \"C:\\\\EXTRA\\\\FA.ZIP\", "
            "\"listed\": true}, "
            "{\"area\": 2, \"name\": \"TOOL.ZIP\", \"path\": \"C:\\\\AREA2\\\\TOOL.ZIP\", "
            "\"listed\": false}, "
            "{\"area\": 3, \"name\": \"CD.ZIP\", \"path\": \"C:\\\\AREA3\\\\CD.ZIP\", "
            "\"listed\": true}]}], "
            "\"same_name\": ["
            "{\"name\": \"README.TXT\", \"files\": ["
            "{\"area\": 1, \"path\": \"C:\\\\AREA1\\\\README.TXT\", \"size\": 12, \"sha256\": "
            "\"db0145274c3625034bd93fecff46c324322bb05ab25442cb6af7c8a1a140e1a0\"}, "
            "{\"area\": 2, \"path\": \"C:\\\\AREA2\\\\readme.txt\", \"size\": 14, \"sha256\": "
            "\"2059af985d70f91d8d3984d127c75a710b71aaa3e6798726834aac37965a82c8\"}]}]}\n");

  // Without --cdrom the CD-ROM area is left out of the report, though the
  // index keeps what it read there.
  const ProgramOutput text = run_koram("--dupes");
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out.rfind("9 files seen, 0 read, 0 bytes read\n", 0), 0u) << text.out;
  EXPECT_NE(text.out.find("  Area 2  C:\\EXTRA\\FA.ZIP\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("  Area 2  C:\\AREA2\\TOOL.ZIP  (not listed)\n"), std::string::npos);
  EXPECT_EQ(text.out.find("CD.ZIP"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("README.TXT"), std::string::npos) << text.out;
}

// A second update while another holds the index ends at once, and what
// stands where koram.db belongs and is no index is named, never waited on.
TEST(IndexRun, SecondIndexAndWhatIsNoIndex) {
  test::BbsFixture fx;
  write_settings();
  fx.add_area("One", "");
  fx.write("AREA1/A.ZIP", "alpha");
  const std::string lock = (fx.root() / "koram.db.lock").string();
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  for (const char* args : {"--index", "--dupes --json"}) {
    const ProgramOutput busy = run_koram(args);
    EXPECT_EQ(busy.status, 3) << args;
    // With --json standard output holds nothing but the document, so the
    // exit code is said on standard error.
    const bool json = std::string(args).find("--json") != std::string::npos;
    EXPECT_EQ(busy.err, json ? "Index in use by another KORAM\n\n\nError: Exit Code = 3\n"
                             : "Index in use by another KORAM\n")
        << args;
    EXPECT_EQ(busy.out, json ? "" : "\n\nError: Exit Code = 3\n") << args;
  }
  ::close(fd);
  EXPECT_EQ(run_koram("--index").status, 0);

  fs::remove(fx.root() / "koram.db");
  ASSERT_EQ(mkfifo((fx.root() / "koram.db").c_str(), 0644), 0);
  const ProgramOutput fifo = run_koram("--index");
  EXPECT_EQ(fifo.status, 3);
  EXPECT_EQ(fifo.err, (fx.root() / "koram.db").string() + ": not an ordinary file\n");
  fs::remove(fx.root() / "koram.db");
  test_support::write_file(fx.root() / "koram.db", std::string(4096, 'x'));
  const ProgramOutput junk = run_koram("--index");
  EXPECT_EQ(junk.status, 3);
  EXPECT_EQ(junk.err.rfind((fx.root() / "koram.db").string() + ": file is not a database", 0), 0u)
      << junk.err;
}

// The index of a run killed at random points is whole up to its last
// transaction: every row it holds is right, and the next run reads exactly
// the files it lacks. A change of content behind its back is seen.
TEST(IndexRun, KilledRunsLeaveAUsableIndex) {
  test::BbsFixture fx;
  write_settings();
  constexpr int AREAS = 4, PER_AREA = 3000;
  for (int a = 1; a <= AREAS; ++a) {
    fx.add_area("Area", "");
    fs::remove(fx.list_path(a));
    for (int i = 0; i < PER_AREA; ++i)
      fx.write("AREA" + std::to_string(a) + "/F" + std::to_string(i) + ".ZIP",
               std::string(500 + (i * 7) % 1500, static_cast<char>('a' + (a * i) % 26)) +
                   std::to_string(a * PER_AREA + i));
  }
  const std::uint64_t total = AREAS * PER_AREA;

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::size_t rows = 0;
  for (int kill = 0; kill < 3; ++kill) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      execl(KORAM_BINARY, KORAM_BINARY, "--index", static_cast<char*>(nullptr));
      _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500 + random() % 2500));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    // What the killed run left: a sound database whose rows are all right.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((fx.root() / "koram.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);
    std::string why;
    auto index = ContentIndex::open(index_path(), why);
    ASSERT_TRUE(index) << why;
    const std::vector<IndexedFile> files = index->files();
    EXPECT_GE(files.size(), rows);
    rows = files.size();
    for (std::size_t i = 0; i < files.size(); i += 97)
      EXPECT_EQ(files[i].sha256, sha_of(files[i].host_path)) << files[i].host_path;
  }
  // The next run reads exactly the files the index lacks.
  std::set<std::string> held;
  {
    std::string why;
    auto index = ContentIndex::open(index_path(), why);
    ASSERT_TRUE(index) << why;
    for (const IndexedFile& f : index->files()) held.insert(f.host_path);
  }
  std::uint64_t lacking = 0, lacking_bytes = 0;
  for (const auto& e : fs::recursive_directory_iterator(fx.root()))
    if (e.is_regular_file() && e.path().parent_path().filename().string().rfind("AREA", 0) == 0 &&
        !held.count(e.path().string())) {
      ++lacking;
      lacking_bytes += e.file_size();
    }
  const ProgramOutput last = run_koram("--index");
  EXPECT_EQ(last.status, 0) << last.err;
  EXPECT_EQ(last.out, std::to_string(total) + " files seen, " + std::to_string(lacking) +
                          " read, " + std::to_string(lacking_bytes) + " bytes read\n");

  // The same size, a new content and a new time behind the index's back.
  const fs::path changed = fx.root() / "AREA2" / "F17.ZIP";
  std::string bytes = test_support::read_file(changed);
  bytes[0] = bytes[0] == 'x' ? 'y' : 'x';
  test_support::write_file(changed, bytes);
  const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, changed.c_str(), times, 0), 0);
  const ProgramOutput again = run_koram("--index");
  EXPECT_EQ(again.out, std::to_string(total) + " files seen, 1 read, " +
                           std::to_string(bytes.size()) + " bytes read\n");
  std::string why;
  auto index = ContentIndex::open(index_path(), why);
  ASSERT_TRUE(index) << why;
  const std::vector<IndexedFile> files = index->files();
  EXPECT_EQ(files.size(), total);
  for (const IndexedFile& f : files)
    if (f.host_path == changed.string()) {
      EXPECT_EQ(f.sha256, sha_of(f.host_path));
    }
}

}  // namespace
}  // namespace koram
